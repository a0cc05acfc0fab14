/*
 * Stores a disc's menu description in a keyed archive and reads it back. Loading the library
 * registers the classes by name, so that an unarchiver can find initWithCoder() for each stored
 * object. encodeWithCoder() and initWithCoder() share one set of keys and must change together.
 * Reading checks the type of every page and yields either a complete object or null.
 */
#include "Trennic/DVDMenuInfo.h"

#include "Pelliform/OY_MediaItem.h"

namespace Trennic {

namespace {

const QString kMenuInfoClassName = QStringLiteral("DVDMenuInfo");

// These strings are the stored format, mixed capitals included: changing one makes existing
// archives read as if the value were missing.
const QString kTemplateNameKey = QStringLiteral("templateName");
const QString kAspectRatioTypeKey = QStringLiteral("AspectRatioType");
const QString kMainPageKey = QStringLiteral("MainPage");
const QString kIsMainPageValidKey = QStringLiteral("isMainPageValid");
const QString kTitlePagesKey = QStringLiteral("TitlePages");
const QString kIsNoMenuKey = QStringLiteral("isNoMenu");

} // namespace

void registerMenuModelClasses()
{
    // Frames hold media items; make sure their classes read too.
    Pelliform::registerArchivableClasses();
    Host::KeyedUnarchiver::registerClass<MenuPage>(QStringLiteral("MenuPage"));
    Host::KeyedUnarchiver::registerClass<DVDMenuInfo>(kMenuInfoClassName);
}

namespace {

// Registration when the library loads, so an archive reader needs no set-up.
const struct Registrar
{
    // Uses kMenuInfoClassName, which is initialised earlier in the same source file; keep this
    // object below it.
    Registrar() { registerMenuModelClasses(); }
} registrar;

} // namespace

DVDMenuInfo::DVDMenuInfo(PrivateTag)
{}

DVDMenuInfoRef DVDMenuInfo::make()
{
    return std::make_shared<DVDMenuInfo>(PrivateTag{});
}

QString DVDMenuInfo::className() const
{
    return kMenuInfoClassName;
}

void DVDMenuInfo::encodeWithCoder(Host::KeyedArchiver& coder) const
{
    // A null name is written as an empty variant, while an empty but non-null name is written as a
    // string. The title pages follow the same pattern.
    coder.encodeObject(m_templateName.isNull() ? QVariant() : QVariant(m_templateName), kTemplateNameKey);
    coder.encodeInt32(m_ratioType, kAspectRatioTypeKey);
    coder.encodeObject(Host::ObjectRef(m_mainPage), kMainPageKey);
    coder.encodeBool(m_bMainPageValid, kIsMainPageValidKey);
    coder.encodeObject(m_titlePages.isNull() ? QVariant() : QVariant::fromValue(m_titlePages),
                       kTitlePagesKey);
    coder.encodeBool(m_bNoMenu, kIsNoMenuKey);
}

Host::ObjectRef DVDMenuInfo::initWithCoder(Host::KeyedUnarchiver& coder)
{
    DVDMenuInfoRef info = make();
    info->m_templateName = coder.decodeStringForKey(kTemplateNameKey);
    info->m_ratioType = coder.decodeInt32ForKey(kAspectRatioTypeKey);
    const Host::ObjectRef mainPage = coder.decodeObjectRefForKey(kMainPageKey);
    info->m_bMainPageValid = coder.decodeBoolForKey(kIsMainPageValidKey);
    info->setTitlePages(coder.decodeArrayForKey(kTitlePagesKey));
    info->m_bNoMenu = coder.decodeBoolForKey(kIsNoMenuKey);
    // Tested once after all the reads; on an error the partly filled object is dropped.
    if (coder.hasError())
        return nullptr;
    info->m_mainPage = std::dynamic_pointer_cast<MenuPage>(mainPage);
    // An absent main page is accepted. Only an object of another class fails, which is why the
    // uncast reference is tested as well.
    if (mainPage && !info->m_mainPage) {
        coder.failWithError(QStringLiteral("DVDMenuInfo: the main page is not a MenuPage"));
        return nullptr;
    }
    for (int i = 0; i < info->m_titlePages.count(); ++i) {
        // objectAt gives null for an element that is not a MenuPage, so a single wrong entry
        // rejects the whole archive.
        if (!info->m_titlePages.objectAt<MenuPage>(i)) {
            coder.failWithError(QStringLiteral("DVDMenuInfo: a title page is not a MenuPage"));
            return nullptr;
        }
    }
    return info;
}

} // namespace Trennic
