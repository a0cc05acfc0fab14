#pragma once

// The shipped menu templates: their looks (one palette and typeface per
// category, one layout grid for all) and the geometry of every page element
// for each aspect ratio, in top-down canvas pixels.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

namespace MakeTemplates {

enum class Ratio { Standard, Wide }; // 4:3 (768x576) and 16:9 (1024x576)

enum class Shape { Rounded, Oval, Polaroid, Film, Postcard };
enum class Motif { Velvet, Studio, Confetti, Horizon };

struct Look
{
    QString category;
    QColor groundTop, groundBottom; // still backgrounds
    QColor glow;                    // soft light behind the slots
    QColor accent;                  // buttons, rules, bullets
    QColor text;                    // every template text
    QString fontFamily;             // the family the main page's Play text names
    QString fontName;               // "Family-Style" of titles and lists
    QString fontRegular;            // "Family-Style" of the main page's Scenes text
    Motif motif;
};

struct Template
{
    QString name;
    const Look* look;
    int menutype;  // 2 text list; frame masks made alpha up to 6, used as they are above
    int slotCount; // frames or texts on one title page
    Shape shape;
    bool mainPage;
    bool motion; // motion background (.mp4) instead of a picture
    bool intro;  // intro movie before the first page
    bool homeButton;
    bool titleTexts; // Play, Scenes and disc title on the title pages
    bool maskSheet;  // masks cut from one sheet through maskarea
};

const QList<Template>& templates();
QString ratioKey(Ratio ratio);  // "4:3" or "16:9"
QString ratioTag(Ratio ratio);  // "4x3" or "16x9", for file names
QSizeF canvasSize(Ratio ratio); // the page's media size
QSizeF editorSize(Ratio ratio); // the editor space text sizes are given in

// A frame slot: outer area (overlay picture), the thumbnail inside it
// (relative to the area), and the mask's place on its picture.
struct FrameSlot
{
    QRectF area;
    QRectF hot;      // relative to area's top-left
    QRectF maskArea; // on the mask sheet; empty without a sheet
};

struct TextSlot
{
    QRectF area;
    int pixelSize; // on the canvas
};

struct PageLayout
{
    QList<FrameSlot> frames; // title pages of frame templates, or the main page's one frame
    QList<TextSlot> texts;   // title pages of text lists
    TextSlot disc, play, scenes;
    QRectF home, prev, playButton, next;
    bool hasTitleTexts = false;
};

PageLayout titlePageLayout(const Template& t, Ratio ratio);
PageLayout mainPageLayout(const Template& t, Ratio ratio);
// Size of the mask sheet and the slot of each shape variant on it.
QSizeF maskSheetSize(const Template& t, Ratio ratio);
constexpr int kMaskVariants = 2;
constexpr int kButtonSize = 52;

} // namespace MakeTemplates
