#pragma once

// Small template trees for the catalogue and menu-builder tests: a bundle
// template folder, a product root and a font folder below a scratch folder,
// property lists written as the template generator writes them, and tiny
// pictures wherever an entry names one.

#include "BrennowCode/TemplateManager.h"

#include "Host/Value.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace TemplateFixtures {

struct Tree
{
    QString root;
    TemplateManager::Folders folders;

    QString bundle5x() const { return folders.bundleTemplateFolder + QStringLiteral("/5.x"); }
    QString userTemplates() const { return folders.productRoot + QStringLiteral("/Template"); }
    QString user5x() const { return userTemplates() + QStringLiteral("/5.x"); }
};

// A fresh tree (application version 5.10) with a No Menu thumbnail.
Tree makeTree(const QString& name);

// Writes an XML property list, making the folders on the way.
void writePlist(const QString& path, const QVariant& root);
// Writes the whole file, making the folders on the way.
void writeBytes(const QString& path, const QByteArray& bytes);
// A 4 x 4 PNG.
void writePicture(const QString& path);

// An announcement of the shipped or extra catalogue.
Host::Dictionary announcement(const QString& name, const QString& category);

struct Design
{
    int slotCount = 6;     // title slotCount per page
    bool textList = false; // menutype 2 (texts) rather than a frame list
    bool mainPage = true;
    bool intro = true;
    bool homeButton = true;
    bool titleTexts = true; // title-page play, scenes and disc texts
    int menutype = 3;       // of frame lists
    bool wide = true;       // has a 16:9 part
};
// A menuinfo.plist dictionary whose paths are "<name>/<file>" relative to
// the 5.x folder.
Host::Dictionary menuInfo(const QString& name, const Design& design = {});
// Writes every picture (and an empty movie file) the dictionary's paths
// name, relative to folder.
void writeFilesOf(const Host::Dictionary& menuInfo, const QString& folder);

// Announces and installs templates in the bundle: MenuCategory.plist lists
// them in order, 5.x/<name>/menuinfo.plist holds each with its files.
void installShipped(const Tree& tree, const QList<Host::Dictionary>& templates,
                    const QString& category = QStringLiteral("Premium"));

QStringList namesOf(const Host::Array& catalogue);

// The shipped Comfortaa Regular under another family name of nine letters,
// which no system has: only registering the file makes it drawable.
QByteArray renamedFont(const QString& family);
// Whether "Aa" in that family draws otherwise than in DejaVu Sans.
bool drawsUnlikeDejaVu(const QString& family);

} // namespace TemplateFixtures
