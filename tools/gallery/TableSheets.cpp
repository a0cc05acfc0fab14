/*
 * Draws one sheet with header cells first and whole tables after them, each at 1x and 2x. Header
 * cells are painted straight into an image, while tables are real widgets filled from a small
 * sample model and rendered off screen. Samples are lists of captions and functions, so a new
 * state takes one more entry. Model and table are built again for every picture, which keeps
 * selection and hover marks from passing between samples.
 */
#include "TableSheets.h"

#include "WidgetPictures.h"

#include "Foundation/HXCustomTableView.h"
#include "Foundation/HXTableViewHeaderCell.h"
#include "Foundation/TableCellDelegates.h"
#include "Foundation/UIManager.h"

#include <QPainter>
#include <QStandardItemModel>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

// Sort is read by its sign: 0 draws no indicator, a positive value passes true and a negative one
// false. The tweak is called without a test, so it must not be empty; the plain samples pass a
// function that does nothing.
QImage headerPicture(const std::function<void(HXTableViewHeaderCell&)>& tweak, bool pressed, int sort,
                     int scale)
{
    const QSize size(160, 32);
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, drawing code works in 160 by 32 units whatever the scale; at 2x these
    // fill 320 by 64 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    HXTableViewHeaderCell cell(QStringLiteral("Title"));
    tweak(cell);
    cell.drawWithFrame(QRectF(QPointF(), size), painter, pressed);
    if (sort != 0)
        cell.drawSortIndicatorWithFrame(QRectF(QPointF(), size), painter, sort > 0);
    // The painter has to let go of the image before its ratio is changed. Back at ratio 1, the 2x
    // picture counts as 320 by 64 and is not shrunk when it is drawn into the column.
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

QPixmap swatch(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // Leaves a transparent border of 2 pixels around a circle 12 wide.
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    return pixmap;
}

// Five columns: check box, picture and text, token, row button, line.
std::unique_ptr<QStandardItemModel> sampleModel(int rows)
{
    // Starts with five columns and no rows, so that a count of 0 gives an empty table that still
    // has its header labels.
    auto model = std::make_unique<QStandardItemModel>(0, 5);
    model->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Name"), QStringLiteral("Format"), QString(), QStringLiteral("Line")});
    const QStringList names = {"Holiday.mp4", "Intro.mov", "Chapter three.mkv", "Credits.avi"};
    for (int row = 0; row < rows; ++row) {
        auto* check = new QStandardItem;
        check->setCheckable(true);
        // Odd rows are checked, and they also get the second colour and the "HD" token below.
        check->setCheckState(row % 2 ? Qt::Checked : Qt::Unchecked);
        if (row == 3)
            check->setEnabled(false);
        // The names repeat when there are more rows than names: row 4 would be Holiday.mp4 again.
        auto* name = new QStandardItem(names[row % names.size()]);
        name->setData(swatch(row % 2 ? QColor(51, 213, 87) : QColor(249, 116, 95)), Qt::DecorationRole);
        name->setData(row == 0, TableRoles::IsCategoryRole);
        auto* token = new QStandardItem(row % 2 ? QStringLiteral("HD") : QStringLiteral("Standard"));
        auto* button = new QStandardItem;
        // Row 0, which is also the category row, hides its button, and row 2 is marked as under
        // the mouse, so a still picture can show both states.
        button->setData(row == 0, TableRoles::CellHiddenRole);
        button->setData(row == 2, TableRoles::CellMouseOverRole);
        auto* line = new QStandardItem(QStringLiteral("-"));
        // The model takes ownership of the items and deletes them with itself.
        model->appendRow({check, name, token, button, line});
    }
    return model;
}

// The view does not own the model, so the caller must keep it alive for as long as the table; the
// samples declare the model first and it is therefore destroyed last. Delegates are not owned
// through the setter either, which is why the table is passed as their parent.
template <class Table> std::unique_ptr<Table> sampleTable(QStandardItemModel* model)
{
    auto table = std::make_unique<Table>();
    table->setModel(model);
    table->setItemDelegateForColumn(
        0, new CheckCellDelegate(std::make_unique<TableViewCheckCell>(), table.get()));
    table->setItemDelegateForColumn(1, new ImageAndTextCellDelegate(table.get()));
    table->setItemDelegateForColumn(2, new TokenCellDelegate(table.get()));
    table->setItemDelegateForColumn(3, new OperationCellDelegate({}, table.get()));
    table->setItemDelegateForColumn(4, new LineCellDelegate(table.get()));
    // 32 + 4 * 26 + 10 is a height of 146, counting four rows of 26. The column widths below add
    // up to 370, which leaves 90 of the 460 for the line column.
    table->resize(460, 32 + 4 * 26 + 10);
    // Sections exist once the model is set, so the widths cannot be given earlier.
    table->header()->resizeSection(0, 30);
    table->header()->resizeSection(1, 200);
    table->header()->resizeSection(2, 100);
    table->header()->resizeSection(3, 40);
    // Lets show() carry out polishing and layout without a window appearing, and must be set
    // before it.
    table->setAttribute(Qt::WA_DontShowOnScreen);
    table->show();
    return table;
}

QImage tablesSheet()
{
    QList<std::pair<QString, QImage>> rows;
    const auto plain = [](HXTableViewHeaderCell&) {};
    // Swaps the divider for a bottom line, so the two header styles are not mixed in one cell.
    const auto lines = [](HXTableViewHeaderCell& cell) {
        cell.setDrawDivider(false);
        cell.setDrawBottomLine(true);
    };
    const auto margin = [](HXTableViewHeaderCell& cell) {
        cell.setHeadTextMarginLeft(12);
        cell.setHeadTextAlignment(Qt::AlignLeft);
    };
    struct HeaderSample
    {
        QString caption;
        std::function<void(HXTableViewHeaderCell&)> tweak;
        bool pressed;
        int sort;
    };
    const QList<HeaderSample> headers = {
        {QStringLiteral("header, divider style"), plain, false, 0},
        {QStringLiteral("header, divider style, pressed"), plain, true, 0},
        {QStringLiteral("header, sorted ascending"), plain, false, 1},
        {QStringLiteral("header, sorted descending"), plain, false, -1},
        {QStringLiteral("header, line style, top and bottom lines"), lines, false, 0},
        {QStringLiteral("header, margin 12"), margin, false, 0},
    };
    for (const HeaderSample& sample : headers) {
        for (int scale : {1, 2})
            rows.append({QStringLiteral("%1 (%2x)").arg(sample.caption).arg(scale),
                         headerPicture(sample.tweak, sample.pressed, sample.sort, scale)});
    }

    struct TableSample
    {
        QString caption;
        std::function<QImage(int)> draw;
    };
    const QList<TableSample> tables = {
        {QStringLiteral("table: row 1 selected, row 2 playing, row 2 button hovered, row 4 disabled"),
         [](int scale) {
             auto model = sampleModel(4);
             auto table = sampleTable<HXCustomTableView>(model.get());
             // Rows count from zero: 1 is Intro.mov and 2 is Chapter three.mkv, the row the model
             // also marks as under the mouse.
             table->selectRows({1});
             table->setPlayIndex(2);
             return rendered(*table, scale);
         }},
        {QStringLiteral("bottom-line table, rows 1 and 3 selected"),
         [](int scale) {
             auto model = sampleModel(4);
             auto table = sampleTable<HXCustomTableItemBottomLineView>(model.get());
             table->setHeaderNeedDrawDivider(false);
             table->setHeaderNeedDrawBottomLine(true);
             // Indexes 0 and 2 are the first and third rows of the caption.
             table->selectRows({0, 2});
             return rendered(*table, scale);
         }},
        {QStringLiteral("striped table"),
         [](int scale) {
             auto model = sampleModel(4);
             auto table = sampleTable<HXCustomTableSingleLineView>(model.get());
             return rendered(*table, scale);
         }},
        {QStringLiteral("empty table with its picture"),
         [](int scale) {
             // No rows at all, since the picture set below belongs to the empty state.
             auto model = sampleModel(0);
             auto table = sampleTable<HXCustomTableView>(model.get());
             table->setEmptyRowImage(UIManager::sliceNamedInMain(QStringLiteral("slice-758_")));
             return rendered(*table, scale);
         }},
    };
    // Four tables at two scales add eight pictures after the twelve of the headers.
    for (const TableSample& sample : tables) {
        for (int scale : {1, 2})
            rows.append({QStringLiteral("%1 (%2x)").arg(sample.caption).arg(scale), sample.draw(scale)});
    }
    return column(QStringLiteral("Tables"), rows);
}

} // namespace

QList<Sheet> tableSheets()
{
    return {{QStringLiteral("tables"), tablesSheet}};
}

} // namespace Gallery
