/*
 * Draws the burn job window and its message boxes at the points a job passes through, stacked in
 * one captioned column. burnJobSheet keeps a table of captions and draw functions and calls each
 * at both scales. Every call builds its window or box afresh, so no state carries over between
 * pictures. No burn job runs: job calls the window controller's report methods itself, and box
 * fills a message box with fixed text.
 */
#include "BurnJobSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/BurnErrorWndCtrl.h"
#include "BrennowCode/BurnProgressWndCtrl.h"

#include "Foundation/MGMessageBox.h"

#include <QComboBox>
#include <QDialog>

#include <functional>

namespace Gallery {

namespace {

// Running has no branch in job: the progress report sent for every scene is all it needs.
enum class Scene { Running, Failed, Finished };

// The window as a job's reports leave it: its view set up for the target,
// then the reports a job at that point has sent.
QImage job(int scale, Scene scene, double percent, BurnTarget type)
{
    BurnProgressWndCtrl ctr;
    BurnJobSettings settings;
    settings.target = type;
    ctr.setSettings(settings);
    // Must be set before the reports: it answers any box the controller hands it with 1 at once,
    // so drawing doesn't wait for a click.
    ctr.setBoxRunnerForTesting([](MGMessageBox&) { return qint64(1); });
    ctr.setUpView(nullptr);
    // Sent before the ending report, so a failed window has already been told its percentage, 63
    // in the sheet.
    ctr.burnJobProgress(nullptr, percent);
    if (scene == Scene::Failed) {
        BurnJobFailure failure;
        failure.error.code = Trennic::MediaDVDController::StatusMakingISO;
        ctr.burnJobDidFail(nullptr, failure);
    } else if (scene == Scene::Finished) {
        // The chosen action shows; the finish does nothing here.
        const int chosen = ctr.pdbtnAction()->currentIndex();
        ctr.pdbtnAction()->setCurrentIndex(BurnProgressWndCtrl::kActionNothing);
        ctr.burnJobDidFinish(nullptr);
        // Put back after the report and before the drawing, so the picture shows the action that
        // was selected before the finish.
        ctr.pdbtnAction()->setCurrentIndex(chosen);
    }
    return rendered(*ctr.window(), scale);
}

// An empty title leaves the box's own title alone, and an empty otherButton hides the second
// button, as for the "OK" message below.
QImage box(int scale, const QString& message, const QString& defaultButton, const QString& otherButton,
           const QString& title = {})
{
    MGMessageBox box;
    if (!title.isEmpty())
        box.setTitle(title);
    box.setMessage(message);
    box.setDefaultButton(defaultButton);
    if (otherButton.isEmpty())
        box.setHiddenOtherButton();
    else
        box.setOtherButton(otherButton);
    return rendered(box, scale);
}

QImage failureWindow(int scale)
{
    BurnErrorWndCtrl ctr;
    return rendered(*ctr.window(), scale);
}

QImage burnJobSheet()
{
    // Table order is sheet order. Each entry takes the scale, which lets failureWindow stand
    // beside the lambdas.
    const QList<std::pair<QString, std::function<QImage(int)>>> samples = {
        {QStringLiteral("running, 42%"),
         [](int s) { return job(s, Scene::Running, 42, BurnTarget::ToDisc); }},
        {QStringLiteral("asking: cancel question"),
         [](int s) {
             return box(s, QStringLiteral("Are you sure you want to cancel burning?"), QStringLiteral("YES"),
                        QStringLiteral("NO"));
         }},
        {QStringLiteral("asking: disc with data"),
         [](int s) {
             return box(
                 s,
                 QStringLiteral("The disc is not empty. Click 'Erase then Burn' to continue, or you can "
                                "change another disc to retry."),
                 QStringLiteral("Erase then Burn"), QStringLiteral("Retry"));
         }},
        {QStringLiteral("failed"), [](int s) { return job(s, Scene::Failed, 63, BurnTarget::ToISO); }},
        {QStringLiteral("failed: the message"),
         [](int s) {
             return box(s, QStringLiteral("Burn DVD failed for some unknown reasons."), QStringLiteral("OK"),
                        {});
         }},
        {QStringLiteral("failed: the failure window"), failureWindow},
        {QStringLiteral("finished, disc (Burn to another DVD)"),
         [](int s) { return job(s, Scene::Finished, 100, BurnTarget::ToDisc); }},
        {QStringLiteral("finished, folder (Open Folder)"),
         [](int s) { return job(s, Scene::Finished, 100, BurnTarget::ToFolder); }},
        {QStringLiteral("counting down"),
         [](int s) {
             return box(s, QStringLiteral("Shutdown in 30 seconds."), QStringLiteral("Shutdown Now"),
                        QStringLiteral("Cancel"), QStringLiteral("Brennow"));
         }},
    };
    // Nine samples at two scales give 18 rows, "running, 42% (1x)" and "running, 42% (2x)" first.
    // A caption must not hold a percent sign followed by a digit: the second arg call could fill
    // that instead of the scale.
    QList<std::pair<QString, QImage>> rows;
    for (const auto& [caption, draw] : samples)
        for (int scale : {1, 2})
            rows.append({QStringLiteral("%1 (%2x)").arg(caption).arg(scale), draw(scale)});
    return column(QStringLiteral("Burn job window"), rows);
}

} // namespace

QList<Sheet> burnJobSheets()
{
    return {{QStringLiteral("burnjob"), burnJobSheet}};
}

} // namespace Gallery
