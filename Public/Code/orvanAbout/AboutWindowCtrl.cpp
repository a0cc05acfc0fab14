/*
 * Builds the about dialog, a fixed-size column of centred labels with a row of two links. Wording
 * comes from the dialog's string table through text(), product facts such as name and version from
 * the bundle through info(), and label() and link() turn them into styled child widgets. The
 * constructor creates the widgets first and then lays them out; showEvent() refreshes the links
 * once their sizes are real.
 */
#include "BrennowCode/AboutWindowCtrl.h"

#include "Foundation/CommonFunUI.h"
#include "Foundation/HXUrlLabel.h"
#include "Foundation/ShellLook.h"

#include "Host/LocalizedString.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("AboutWindowCtrl");

QString text(const char* key)
{
    return Host::localizedString(QLatin1String(key), kTable);
}

QString info(const char* key)
{
    return CommonFunUI::bundleForKey(QLatin1String(key)).toString();
}

// Twenty pixels divides headings from body text: at 28 the product name gets the font's second
// flag and stays on one line, while labels of 12, 13 or 15 pixels wrap.
QLabel* label(const QString& value, int pixels, QWidget* parent, const char* name)
{
    auto* field = new QLabel(value, parent);
    field->setObjectName(QLatin1String(name));
    field->setFont(ShellLook::font(pixels, pixels >= 20));
    field->setAlignment(Qt::AlignHCenter);
    field->setWordWrap(pixels < 20);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return field;
}

HXUrlLabel* link(const char* title, const char* urlKey, QWidget* parent, const char* name)
{
    auto* field = new HXUrlLabel(parent);
    field->setObjectName(QLatin1String(name));
    field->setFont(ShellLook::font(12));
    field->setAlignment(Qt::AlignCenter);
    field->setStringValue(text(title));
    field->setUrl(info(urlKey));
    field->setNormalForegroundColor(ShellLook::signalRed);
    // Comes last because the label's text, address and colour must be set before the styled text
    // is rebuilt from them.
    field->resetAttributedString();
    return field;
}

} // namespace

AboutWindowCtrl::AboutWindowCtrl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(text("About"));
    ShellLook::paintDialog(this);

    _lblWindowTitle = label(text("About"), 13, this, "lblWindowTitle");
    displayBrand_ = label(QStringLiteral("Orvantic"), 15, this, "displayBrand");
    // A hidden widget takes no room in the layout, so the name moves up into its place.
    displayBrand_->setVisible(false);
    displayName_ = label(info("CFBundleName"), 28, this, "displayName");
    // Both values go in with one arg() call, so a percent sign in the translated word is not taken
    // for a placeholder.
    const QString version = QStringLiteral("%1 %2").arg(text("Version:"), info("CFBundleVersion"));
    displayVersion_ = label(version, 12, this, "displayVersion");
    companyInfo_ = label(text("CFBundleCompanyIntroduction"), 12, this, "companyInfo");
    // Optional line: without the key in the table no label is made, and the layout code below
    // tests the pointer before adding it.
    if (Host::StringTable::named(kTable).contains(QStringLiteral("learnmore")))
        learnMore_ = label(text("learnmore"), 12, this, "learnMore");
    homePage_ = link("Homepage", "HomePageURL", this, "homePage");
    productPage_ = link("ProductOverview", "ProductPageURL", this, "productPage");
    copyright_ = label(info("NSHumanReadableCopyright"), 12, this, "copyright");
    // palette() gives a read-only reference, so the colour is changed on a copy and set back.
    QPalette secondary = copyright_->palette();
    secondary.setColor(QPalette::WindowText, ShellLook::secondaryGrey);
    copyright_->setPalette(secondary);

    auto* links = new QHBoxLayout;
    // The stretches at both ends keep the two links centred as a pair, 24 pixels apart.
    links->addStretch();
    links->addWidget(homePage_);
    links->addSpacing(24);
    links->addWidget(productPage_);
    links->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 14, 32, 20);
    layout->setSpacing(8);
    layout->addWidget(_lblWindowTitle);
    layout->addSpacing(10);
    layout->addWidget(displayBrand_);
    layout->addWidget(displayName_);
    layout->addWidget(displayVersion_);
    layout->addSpacing(8);
    layout->addWidget(companyInfo_);
    if (learnMore_)
        layout->addWidget(learnMore_);
    layout->addLayout(links);
    layout->addStretch();
    layout->addWidget(copyright_);
    setFixedSize(420, 280);
}

void AboutWindowCtrl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The clickable text frames follow the laid-out sizes.
    homePage_->resetAttributedString();
    productPage_->resetAttributedString();
}
