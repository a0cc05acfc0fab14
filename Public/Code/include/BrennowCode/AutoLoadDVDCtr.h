#pragma once

// The small panel that offers to load a newly inserted DVD into one of the
// application's modules: the module radio buttons (tag 2 the project, tag 32
// the disc copy), what to load from the disc (hidden for the copy, the panel
// shrinking by the box's height), OK and Cancel. The panel listens to the
// drive watcher and asks its delegate whether to load a disc; it also opens
// a file panel for a DVD folder or disc image. Main thread only.

#include "BrennowCode/UIDVDRomDetect.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class MGCheckButton;
class MGHoverButton;
class QDialog;
class QLabel;
class QWidget;

// The panel's delegate; every message is optional and comes on the main thread.
class AutoLoadDVDCtrDelegate
{
public:
    virtual ~AutoLoadDVDCtrDelegate() = default;
    virtual void shouldLoadDvd(int module) { (void)module; }
    virtual void dvdAutoLoadDVDCtrDidDetectDVDQuit(const QString& mountPath) { (void)mountPath; }
    virtual void dvdAutoLoadDVDCtrAutoLoadDVDpath(const QString& path, int module)
    {
        (void)path;
        (void)module;
    }
};

// Where the user picks a DVD folder or disc image. Tests replace it.
class DVDOpenPanel
{
public:
    virtual ~DVDOpenPanel() = default;
    // Modal; the chosen folder or image, or an empty text when cancelled.
    virtual QString chooseDVD(QWidget* parent, const QString& startFolder) = 0;
};

// The file panel on a non-native QFileDialog: folders and "iso"/"dvdmedia" files.
std::unique_ptr<DVDOpenPanel> makeFileDialogDVDOpenPanel();

class AutoLoadDVDCtr : public QObject, public UIDVDRomDetectDelegate
{
public:
    enum Module { ModuleProject = 2, ModuleDiscCopy = 32 };

    // detector: the watcher autoLoadDVD() uses; null takes the process's on
    // first use. Not owned.
    explicit AutoLoadDVDCtr(UIDVDRomDetect* detector = nullptr, QObject* parent = nullptr);
    ~AutoLoadDVDCtr() override;

    QDialog* window() const { return m_window.get(); }
    AutoLoadDVDCtrDelegate* delegate() const { return m_delegate; }
    // Not owned; clear it before the delegate dies.
    void setDelegate(AutoLoadDVDCtrDelegate* delegate) { m_delegate = delegate; }
    void setOpenPanel(std::unique_ptr<DVDOpenPanel> panel);

    // Looks at the discs already inserted and offers a load when there is exactly one.
    void autoLoadDVD();
    // Offers a load of the disc(s): asks the delegate for module 2.
    void autoLoadTheDVD(const QStringList& paths);
    // The file panel starting in the first path; the chosen item goes to the delegate.
    void showLoadDvdPannel(const QStringList& paths);

    // The module radio buttons' action.
    void changeLoadToModule(MGCheckButton* sender);
    void hidLoadDVDContentType(bool hide);
    void setupTheme();

    void dvdRomDetectorDidDetectNewDVD(const QString& mountPath) override;
    void dvdRomDetectorDidDetectDVDQuit(const QString& mountPath) override;

    // The parts, for callers and tests.
    QList<MGCheckButton*> loadTypeMatrix() const { return m_loadTypeCells; }
    QList<MGCheckButton*> loadDVDContentTypeMatrix() const { return m_contentTypeCells; }
    QWidget* loadDVDContentBox() const { return m_loadDVDContentBox; }
    QLabel* lblTextTitle() const { return m_lblTextTitle; }
    MGHoverButton* btnOK() const { return m_btnOK; }
    MGHoverButton* btnCancel() const { return m_btnCancel; }

private:
    void build();
    void placeParts();

    std::unique_ptr<QDialog> m_window;
    QList<MGCheckButton*> m_loadTypeCells;
    QList<MGCheckButton*> m_contentTypeCells;
    QWidget* m_loadDVDContentBox = nullptr;
    QLabel* m_lblTextTitle = nullptr;
    MGHoverButton* m_btnOK = nullptr;
    MGHoverButton* m_btnCancel = nullptr;
    AutoLoadDVDCtrDelegate* m_delegate = nullptr;
    UIDVDRomDetect* m_dvdRomDetector = nullptr;
    bool m_hasDetector = false;
    std::unique_ptr<DVDOpenPanel> m_openPanel;
};
