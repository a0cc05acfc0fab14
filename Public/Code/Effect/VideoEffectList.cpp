/*
 * Reads an XML list of video effects into entries holding a caption, an identifier and a thumbnail
 * path. Loading checks the file and its size, parses it strictly, falls back to libxml2's recovery
 * mode if that fails, and then turns the usable PlugInfo elements into entries behind a fixed
 * first one. Failures of load come back as a Host error that names the path. The shared accessor
 * keeps the first successful result for the whole program, but logs a failure and returns null, so
 * its callers have to test the pointer.
 */
#include "BrennowCode/VideoEffectList.h"

#include "Tessarine/EffectTable.h"

#include "Host/Bundle.h"
#include "Quillon/OY_Logger.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kEffectListError = 1;
// The shipped list is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxEffectListBytes = 1 << 20;

Host::Error effectListError(const QString& path, const QString& reason)
{
    return Host::makeError(QStringLiteral("VideoEffectList"), kEffectListError,
                           QStringLiteral("%1: %2").arg(path, reason));
}

struct XmlDocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlParserFree
{
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// Network off, entities left as references, no DTD loaded.
constexpr int kEffectListParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

// Returns null for a document that cannot be used. In recovery mode a document can come back
// together with a filled reason, so the pointer decides about success, not the text.
XmlDocPtr parseEffectList(const QByteArray& bytes, int extraOptions, QString& reason)
{
    std::unique_ptr<xmlParserCtxt, XmlParserFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        reason = QStringLiteral("out of memory");
        return {};
    }
    XmlDocPtr doc(xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), "VideoEffect.xml",
                                    nullptr, kEffectListParseOptions | extraOptions));
    // The error belongs to the parser context and is gone once ctxt is freed, so its text is
    // copied into reason here. Warnings rank below XML_ERR_ERROR and do not reject a document.
    const xmlError* error = xmlCtxtGetLastError(ctxt.get());
    if (error && error->message && error->level >= XML_ERR_ERROR) {
        reason =
            QStringLiteral("line %1: %2").arg(error->line).arg(QString::fromUtf8(error->message).trimmed());
        // A strict parse with any error does not count.
        if (!(extraOptions & XML_PARSE_RECOVER))
            return {};
    }
    // Recovery can produce a document with no elements at all. Dropping it here lets load use the
    // root element without a test of its own.
    if (doc && !xmlDocGetRootElement(doc.get()))
        doc.reset();
    return doc;
}

// The text of the first child element named `name`, or empty.
QString effectListChildText(xmlNode* parent, const char* name)
{
    // Only the first match counts: if it is blank the result is empty, even when a later child of
    // the same name has text.
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || xmlStrcmp(child->name, BAD_CAST name) != 0)
            continue;
        // libxml2 hands out an allocated copy that the caller has to release with xmlFree, so the
        // text is converted to a QString first.
        xmlChar* content = xmlNodeGetContent(child);
        const QString text =
            content ? QString::fromUtf8(reinterpret_cast<const char*>(content)).trimmed() : QString();
        xmlFree(content);
        return text;
    }
    return {};
}

} // namespace

// Gives the picture's file name without its last extension, or nothing if the picture is not on
// disk. "Fade.In.png" gives "Fade.In", and a name without a dot is returned whole.
QString NewEffectObject::imageTitle() const
{
    const QFileInfo file(m_imageName);
    if (!file.exists())
        return {};
    const QString name = file.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

Host::Result<std::vector<NewEffectObject>> VideoEffectList::load(const QString& path,
                                                                 const QString& imageFolder, bool* recovered)
{
    if (recovered)
        *recovered = false;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return effectListError(path, QStringLiteral("the file does not exist or is a folder"));
    if (info.size() > kMaxEffectListBytes)
        return effectListError(path, QStringLiteral("the file is too large for an effect list"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return effectListError(path, file.errorString());
    // The read is bounded as well as the size test above, so a file that grows in between still
    // costs at most 1048577 bytes of memory.
    const QByteArray bytes = file.read(kMaxEffectListBytes + 1);

    QString reason;
    // The strict pass comes first so that recovered is set only for a list that needed repair. The
    // second pass writes to its own string, which keeps the strict error for the message and the
    // log.
    XmlDocPtr doc = parseEffectList(bytes, 0, reason);
    if (!doc) {
        QString tidyReason;
        doc = parseEffectList(bytes, XML_PARSE_RECOVER, tidyReason);
        if (!doc)
            return effectListError(path, QStringLiteral("not an XML document (%1)").arg(reason));
        if (recovered)
            *recovered = true;
        OY_Logger::share().logInfo(QStringLiteral("Effect list %@ repaired: %@"), path, reason);
    }

    xmlNode* root = xmlDocGetRootElement(doc.get());
    bool anyPlugInfo = false;
    std::vector<NewEffectObject> list;
    // Entry 0 has an empty identifier and comes from neither the file nor the effect table, so a
    // successful load never returns an empty list.
    list.emplace_back(QStringLiteral("None"), QString(),
                      QDir(imageFolder).filePath(QStringLiteral("None.png")));
    for (xmlNode* node = root->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST "PlugInfo") != 0)
            continue;
        // Set before the entry is checked: a list whose entries are all skipped still loads with
        // just the first entry, while one without PlugInfo elements under the root is an error.
        anyPlugInfo = true;
        const QString caption = effectListChildText(node, "Caption");
        const QString guid = effectListChildText(node, "GUID");
        const QString thumb = effectListChildText(node, "ThumbFileName");
        if (caption.isEmpty() || guid.isEmpty() || thumb.isEmpty())
            continue;
        // A thumbnail name is a file of the folder, never a path elsewhere.
        if (thumb.contains(QLatin1Char('/')) || thumb == QLatin1String("..") || thumb == QLatin1String("."))
            continue;
        // Every entry taken from the file has been found in the effect table; an unknown
        // identifier costs that one entry, not the list.
        if (!Tessarine::EffectTable::find(guid)) {
            OY_Logger::share().logInfo(QStringLiteral("Effect list %@: unknown effect %@ left out"), path,
                                       guid);
            continue;
        }
        list.emplace_back(caption, guid, QDir(imageFolder).filePath(thumb));
    }
    if (!anyPlugInfo)
        return effectListError(path, QStringLiteral("the list holds no PlugInfo entries"));
    return list;
}

QString VideoEffectList::bundleListPath()
{
    return QDir(Host::Bundle::mainBundle().resourcePath())
        .filePath(QStringLiteral("EffectPlug/VideoEffect.xml"));
}

QString VideoEffectList::bundleImageFolder()
{
    return QDir(Host::Bundle::mainBundle().resourcePath()).filePath(QStringLiteral("NewEffectImage"));
}

// Only success is kept. After a failure the static pointer stays null, so the next call reads the
// file again.
std::shared_ptr<const std::vector<NewEffectObject>> VideoEffectList::shared()
{
    static std::shared_ptr<const std::vector<NewEffectObject>> list;
    if (list)
        return list;
    auto loaded = load(bundleListPath(), bundleImageFolder());
    if (!loaded) {
        OY_Logger::share().logError(QStringLiteral("%@ %@"), QStringLiteral("loadVideoEffectElement"),
                                    loaded.error().message);
        return nullptr;
    }
    list = std::make_shared<const std::vector<NewEffectObject>>(std::move(loaded).value());
    return list;
}
