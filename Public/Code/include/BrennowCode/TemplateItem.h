#pragma once

// What one cell of the menu step's browsers shows: a template, a frame style
// or a button style, named by its identifier, drawn from its thumbnail file.
// A template that is listed but not downloaded yet (bLocal false) is drawn
// veiled. Items are shared between the screen and its browser model, so a
// change of bLocal is seen by both. Main thread only.

#include <QImage>
#include <QString>

#include <memory>

class TemplateItem
{
public:
    enum ItemType { Template = 0, FrameStyle = 1, ButtonStyle = 2 };

    // itemType Template, bLocal false until set.
    TemplateItem(const QString& templateID, const QString& thumbnailFile);

    QString templateID() const { return m_templateID; }
    QString thumbnailFile() const { return m_thumbnailFile; }
    void setThumbnailFile(const QString& file) { m_thumbnailFile = file; }
    int itemType() const { return m_itemType; }
    void setItemType(int type) { m_itemType = type; }
    bool bLocal() const { return m_bLocal; }
    void setBLocal(bool local) { m_bLocal = local; }

    QString imageUID() const { return m_templateID; }
    QString imageTitle() const { return m_templateID; }
    // Changes whenever the picture must be fetched again.
    int imageVersion() const { return m_bLocal ? 1 : 0; }
    bool isSelectable() const { return true; }

    // The thumbnail, covered with white at 60 % while not local; null when
    // the file cannot be read (the browser then draws an empty cell).
    QImage imageRepresentation() const;

private:
    QString m_templateID;
    QString m_thumbnailFile;
    int m_itemType = Template;
    bool m_bLocal = false;
};

using TemplateItemRef = std::shared_ptr<TemplateItem>;
