#pragma once

// The page editor's font box: the family list, the size list, bold, italic
// and underline switches, the colour button and Default, in one row. It shows
// what the edited text looks like and composes the attributes the editor
// writes back; the editor listens to its signals. Every control is reached
// with Tab and named for assistive technology.
//
// The colour button opens one colour dialog shared by every box of the
// process (as the system's colour panel is shared); its live colour reaches
// only the box that opened it last.
//
// GUI thread only.

#include "Lumivane/TextAttributes.h"

#include <QColor>
#include <QFrame>
#include <QString>

class MGHoverButton;
class MGPullDownButton;
class QColorDialog;
class QToolButton;

class MenuFontBox : public QFrame
{
    Q_OBJECT

public:
    // The sizes the size list offers.
    static const QStringList& sizeTitles();

    explicit MenuFontBox(QWidget* parent = nullptr);
    ~MenuFontBox() override;

    // Rebuilds the family list from the installed families (after template
    // fonts were registered); the list's first family is chosen.
    void refreshFontlist();

    // Chooses the family named so. No installed family of that name: nothing
    // is chosen and the list shows the name as it is, so that it is written
    // back unchanged (the text is drawn with the family it resolves to).
    void setFontListWithFontName(const QString& name);
    // The family in use: the list's title.
    QString family() const;
    // Shows the size as the list's title, the matching entry chosen when the
    // list has one; the size in use is always read from the title.
    void setPointSize(int points);
    int pointSize() const;

    bool isBold() const;
    bool isItalic() const;
    bool isUnderlined() const;
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The size, colour, bold, italic and underline of attributes (bold and
    // italic also when its font name implies them).
    void showAttributes(const Lumivane::TextAttributes& attributes);
    // The look the controls make (getFontSettingAttribute).
    Lumivane::TextAttributes composedAttributes() const;

    // Hides the shared colour dialog when this box opened it.
    void closeColorPanel();
    // The shared dialog; null before any box opened it.
    static QColorDialog* sharedColorDialog();

signals:
    // A family, size or style was chosen: the look changed.
    void fontChanged();
    // The colour changed through the colour dialog.
    void colorChanged(const QColor& color);
    void defaultRequested();

private:
    void openColorPanel();
    void paintColorSwatch();

    MGPullDownButton* m_families = nullptr;
    MGPullDownButton* m_sizes = nullptr;
    QToolButton* m_bold = nullptr;
    QToolButton* m_italic = nullptr;
    QToolButton* m_underline = nullptr;
    QToolButton* m_colorButton = nullptr;
    MGHoverButton* m_default = nullptr;
    QColor m_color = Qt::black;
};
