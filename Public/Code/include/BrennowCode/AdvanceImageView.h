#pragma once

// The music well of the music editors: shows the chosen file's icon (or a
// picture), takes music files dropped on it (text/uri-list from file
// managers) and lets the shown file be dragged out, which removes it.
//
// Tags 2 and 3 take music files that pass HXDecoderMgr::isRightAudio; other
// tags take no drops. Delete or Backspace on the focused view removes the
// file as dragging it out does.
//
// Main thread only.

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

class AdvanceImageView;
class QMimeData;

// Both calls optional; main thread.
class AdvanceImageViewDelegate
{
public:
    virtual ~AdvanceImageViewDelegate() = default;
    // A file was set or dropped: its path and length ("HH:MM:SS").
    virtual void flushMusicInfo(const QString& /*path*/, const QString& /*musicLength*/) {}
    // The shown file was dragged out of the view.
    virtual void deleteContents() {}
};

class AdvanceImageView : public QWidget
{
    Q_OBJECT

public:
    explicit AdvanceImageView(QWidget* parent = nullptr);

    // Not owned; its owner clears it before it goes.
    void setDelegate(AdvanceImageViewDelegate* delegate) { m_delegate = delegate; }
    void setTag(int tag);
    int tag() const { return m_tag; }
    bool takesMusic() const { return m_tag == 2 || m_tag == 3; }

    // Shows the file's icon and reports it with its length.
    void setMusicPath(const QString& path);
    QString musicPath() const { return m_musicPath; }
    // A picture in place of a file's icon; the file is forgotten.
    void setImage(const QImage& image);
    QImage image() const { return m_image; }

    // The first local file of a drop's URLs that this view takes, or empty.
    QString acceptedFile(const QMimeData* data) const;
    // Takes the file as a drop would; false when refused.
    bool dropFile(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void removeFile();

    QString m_musicPath;
    QImage m_image;
    int m_tag = 0;
    QPoint m_pressAt;
    bool m_pressed = false;
    AdvanceImageViewDelegate* m_delegate = nullptr;
};
