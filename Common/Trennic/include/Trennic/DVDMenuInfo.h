#pragma once

// The disc's menus: the template they come from, the aspect ratio, an optional
// main page, the title pages, and whether the disc has menus at all.
//
// A new object has every field empty, zero or false. Setters keep the given
// page or array itself (shared with the caller); setTemplateName stores its
// own string. There is no copy operation: whoever needs an independent model
// copies it page by page.
//
// Keyed-archivable as "DVDMenuInfo"; registered with Host::KeyedUnarchiver,
// with MenuPage and the media item classes, when the Trennic library loads.
//
// Not thread-safe: built and edited on the main thread; an authoring job
// reads and writes its own copy from its own threads.

#include "Trennic/MenuPage.h"

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QString>

#include <memory>

namespace Trennic {

// Registers "DVDMenuInfo", "MenuPage" and the media item classes they may
// hold with Host::KeyedUnarchiver. Runs once when the library loads; calling
// it again is harmless. Any thread.
void registerMenuModelClasses();

class DVDMenuInfo;
using DVDMenuInfoRef = std::shared_ptr<DVDMenuInfo>;

class DVDMenuInfo : public Host::Object
{
    struct PrivateTag
    {
    };

public:
    // Values of ratioType.
    enum RatioType : qint32 {
        Ratio16x9 = 0,
        Ratio4x3 = 1,
    };

    // A new model with every field empty.
    static DVDMenuInfoRef make();
    explicit DVDMenuInfo(PrivateTag);

    // Name of the menu template the pages were built from.
    QString templateName() const { return m_templateName; }
    void setTemplateName(const QString& name) { m_templateName = name; }
    // 0 = 16:9, 1 = 4:3.
    qint32 ratioType() const { return m_ratioType; }
    void setRatioType(qint32 type) { m_ratioType = type; }
    // The main page, shown in front of the title pages; ignored unless
    // bMainPageValid().
    MenuPageRef mainPage() const { return m_mainPage; }
    void setMainPage(const MenuPageRef& page) { m_mainPage = page; }
    bool bMainPageValid() const { return m_bMainPageValid; }
    void setBMainPageValid(bool valid) { m_bMainPageValid = valid; }
    // The title pages (MenuPage objects) in disc order; null until set.
    Host::Array titlePages() const { return m_titlePages; }
    void setTitlePages(const Host::Array& pages)
    {
        m_titlePages = pages;
        Host::ModelCheck::adopt(m_titlePages, QStringLiteral("DVDMenuInfo.TitlePages"));
    }
    // True for a disc authored without menus.
    bool bNoMenu() const { return m_bNoMenu; }
    void setBNoMenu(bool noMenu) { m_bNoMenu = noMenu; }

    // ---- Host::Object -------------------------------------------------------------

    QString className() const override;
    // Keys in order: templateName, AspectRatioType (32-bit integer), MainPage,
    // isMainPageValid (bool), TitlePages, isNoMenu (bool).
    void encodeWithCoder(Host::KeyedArchiver& coder) const override;
    // Missing keys give empty, 0 or false. A main page that is not a MenuPage,
    // or a title-page array holding anything but MenuPage objects, fails the
    // read.
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder);

private:
    QString m_templateName;
    qint32 m_ratioType = 0;
    MenuPageRef m_mainPage;
    bool m_bMainPageValid = false;
    Host::Array m_titlePages;
    bool m_bNoMenu = false;
};

} // namespace Trennic
