/*
 * Collects a menu page's movie paths and hot areas; the paths become QStrings and the elements
 * keep the order of the calls.
 */
#include "Joriant/KJMenuPage.h"

namespace Joriant {

namespace {

// A null pointer gives an empty string, so passing null clears a movie set before.
QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

void KJMenuPage::SetMenuVideo(const char* utf8Path)
{
    m_menuVideo = fromUtf8(utf8Path);
}

void KJMenuPage::SetPreVideo(const char* utf8Path)
{
    m_preVideo = fromUtf8(utf8Path);
}

void KJMenuPage::AddTitleLink(const char* utf8Path, tagRECT rect)
{
    m_elements.append(KJMenuElement{KJMenuElement::TitleLink, 0, fromUtf8(utf8Path), rect});
}

void KJMenuPage::AddButton(int32_t action, tagRECT rect)
{
    m_elements.append(KJMenuElement{KJMenuElement::Button, action, QString(), rect});
}

void KJMenuPage::SetPageOption(int32_t option)
{
    m_pageOption = option != 0;
}

} // namespace Joriant
