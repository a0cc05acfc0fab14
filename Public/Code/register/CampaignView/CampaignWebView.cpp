// The campaign page's view over Qt WebEngine; see CampaignPageView.h.

#include "CampaignPageView.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// WebEngine's start-up report reads the shared OpenGL context that only a
// program setting Qt::AA_ShareOpenGLContexts before its QApplication has;
// loaded later, as here, it would dereference none. Without the report the
// view renders in software, plenty for a campaign page, and the application
// keeps its start free of OpenGL.
QLoggingCategory::CategoryFilter g_previousCategoryFilter = nullptr;

void silenceWebEngineContextReport(QLoggingCategory* category)
{
    if (g_previousCategoryFilter)
        g_previousCategoryFilter(category);
    if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

// Tests serve the page on loopback with a certificate of their own CA, named
// by BRENNOW_TEST_EXTRA_CA as for HttpsClient: a chain that verifies against
// that CA is accepted; everything else keeps WebEngine's refusal.
bool isIssuedByTestAuthority(const QWebEngineCertificateError& error)
{
    static const QList<QSslCertificate> authority = [] {
        const QByteArray file = qgetenv("BRENNOW_TEST_EXTRA_CA");
        if (file.isEmpty())
            return QList<QSslCertificate>();
        const QList<QSslCertificate> found =
            QSslCertificate::fromPath(QString::fromLocal8Bit(file), QSsl::Pem);
        // QSslCertificate::verify() checks against the default authorities.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(found);
        QSslConfiguration::setDefaultConfiguration(config);
        return found;
    }();
    if (authority.isEmpty() || error.certificateChain().isEmpty())
        return false;
    return QSslCertificate::verify(error.certificateChain(), error.url().host()).isEmpty();
}

class CampaignWebPage final : public QWebEnginePage
{
public:
    CampaignWebPage(QWebEngineProfile* profile, CampaignPageHost* host) : QWebEnginePage(profile), host_(host)
    {}

    void forgetHost() { host_ = nullptr; }
    CampaignPageHost* host() const { return host_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return !(host_ && host_->takeAddress(url, false));
    }

private:
    CampaignPageHost* host_;
};

class CampaignWebView final : public QWebEngineView, public CampaignPageView
{
public:
    CampaignWebView(QWidget* parent, CampaignPageHost* host)
        : QWebEngineView(parent)
          // No storage name: off the record, so no cookie, cache or storage
          // outlives the view.
          ,
          profile_(new QWebEngineProfile)
    {
        setObjectName(QStringLiteral("campaignWebView"));
        profile_->setHttpCacheType(QWebEngineProfile::NoCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // Downloads the host did not take are never accepted, so they end here.
        page_ = new CampaignWebPage(profile_, host);
        connect(page_, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    if (CampaignPageHost* host = page_->host())
                        host->takeAddress(request.requestedUrl(), true);
                });
        connect(page_, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError answer = error;
            if (isIssuedByTestAuthority(answer))
                answer.acceptCertificate();
            else
                answer.rejectCertificate();
        });
        // Chromium hands addresses of schemes it does not know (mailto:, a
        // program's own) to QDesktopServices after a click: none may leave
        // that way.
        page_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        setPage(page_);
    }

    ~CampaignWebView() override
    {
        // The page before its profile, as WebEngine requires.
        delete page_;
        delete profile_;
    }

    QWidget* widget() override { return this; }
    void load(const QUrl& url) override { QWebEngineView::load(url); }

    void stop() override
    {
        page_->forgetHost();
        QWebEngineView::stop();
    }

    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override
    {
        page_->runJavaScript(
            script, [view = QPointer<QWidget>(this), done = std::move(done)](const QVariant& result) {
                if (view && done)
                    done(result);
            });
    }

private:
    QWebEngineProfile* profile_;
    CampaignWebPage* page_ = nullptr;
};

} // namespace

extern "C" __attribute__((visibility("default"))) CampaignPageView*
brennowMakeCampaignPageView(QWidget* parent, CampaignPageHost* host, int version)
{
    if (version != kCampaignPageViewVersion)
        return nullptr;
    static const bool filtered = [] {
        g_previousCategoryFilter = QLoggingCategory::installFilter(silenceWebEngineContextReport);
        return true;
    }();
    Q_UNUSED(filtered);
    return new CampaignWebView(parent, host);
}
