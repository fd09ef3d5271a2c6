#pragma once
// An embedded web browser, loaded on first use.
//
// The browser engine is large; linking it into the program would slow every
// start. It lives in the module "libtarsel_webengine.so", which is loaded the
// first time a WebPage is created: the file named by TARSEL_WEBENGINE_MODULE,
// else the first that exists of: beside the program (the build tree), the
// install's module folder relative to the program (<prefix>/bin/../lib/
// tarselb2b, so an unpacked package works wherever it lies), the install's
// module folder as configured (e.g. /usr/lib/tarselb2b). Until then nothing of the engine is loaded or
// constructed.
//
// The program must call PrepareWebEngine() before the application object is
// created (the engine shares OpenGL contexts between windows). Web pages
// must be deleted before the application object.
//
// When the module cannot be loaded, the page shows the reason and the
// address instead of the web content, and loadFinished(false) is emitted.

#include <QStringList>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace tarsel {

// Call once in main(), before the QApplication is created.
void PrepareWebEngine();

class WebPage : public QWidget {
    Q_OBJECT
public:
    explicit WebPage(QWidget *parent = nullptr);
    ~WebPage() override;

    void load(const QUrl &url);
    QUrl url() const { return url_; }

    // True when the browser engine is in use (the module was loaded).
    bool engineAvailable() const { return engineView_ != nullptr; }
    // Why the engine is not available; empty when it is.
    QString engineError() const { return error_; }
    // True once a load has finished (successfully or not).
    bool loadDone() const { return loadDone_; }
    bool loadSucceeded() const { return loadOk_; }

Q_SIGNALS:
    void loadFinished(bool ok);

private Q_SLOTS:
    void onLoadFinished(bool ok);

private:
    QWidget *engineView_ = nullptr;
    QLabel *fallback_ = nullptr;
    QUrl url_;
    QString error_;
    bool loadDone_ = false;
    bool loadOk_ = false;
};

// Loads the module (once). Returns an empty text on success, else the reason.
QString LoadWebEngineModule();

// Where the module is looked for, in order, for a program in programDir
// (only the environment's file when TARSEL_WEBENGINE_MODULE is set).
QStringList WebEngineModuleCandidates(const QString &programDir);

// The first candidate that exists, else the first.
QString FindWebEngineModule(const QString &programDir);

// The module that is loaded: FindWebEngineModule() for this program's folder.
QString WebEngineModulePath();

}  // namespace tarsel
