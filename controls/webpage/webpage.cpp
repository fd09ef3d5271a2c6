/*
 * Loads the browser engine module at most once per process and builds WebPage on top of it.
 * LoadWebEngineModule keeps its outcome in a function-local ModuleState, so the first WebPage pays
 * for the load and every later one reuses the resolved factory or the same error text. The module
 * path comes from WebEngineModuleCandidates through FindWebEngineModule and WebEngineModulePath.
 * Each WebPage either embeds the view the factory creates and relays its loadFinished signal, or
 * shows a selectable label with the reason and the address and reports failure asynchronously.
 * PrepareWebEngine only sets process-wide attributes and environment, so it must run before the
 * application object exists.
 */
#include "controls/webpage/webpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QMutex>
#include <QVBoxLayout>

#include <unistd.h>

namespace tarsel {

namespace {

using CreateViewFn = QWidget *(*)(QWidget *parent);

// Outcome of the single load attempt: tried turns true on the first call and stays true, error is
// empty on success, and create holds the module's factory function.
struct ModuleState {
    bool tried = false;
    QString error;
    CreateViewFn create = nullptr;
};

ModuleState &moduleState()
{
    // Function-local static, created on the first call and shared by every WebPage for the rest of
    // the run.
    static ModuleState s;
    return s;
}

}  // namespace

void PrepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox cannot work for the superuser; it refuses to start
    // at all unless told so.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QStringList WebEngineModuleCandidates(const QString &programDir)
{
    const QString env = qEnvironmentVariable("TARSEL_WEBENGINE_MODULE");
    // A set TARSEL_WEBENGINE_MODULE replaces the whole search list, even when that file does not
    // exist.
    if (!env.isEmpty()) return {env};
    const QString file = QStringLiteral("libtarsel_webengine.so");
    const QDir dir(programDir);
    QStringList candidates{dir.filePath(file)};
    const auto add = [&candidates](const QString &path) {
        const QString clean = QDir::cleanPath(path);
        // Paths are compared after cleaning, so a configured folder that resolves to an earlier
        // candidate is not listed twice.
        if (!candidates.contains(clean)) candidates << clean;
    };
#ifdef TARSEL_WEBENGINE_RELDIR
    add(dir.filePath(QStringLiteral(TARSEL_WEBENGINE_RELDIR "/") + file));
#endif
#ifdef TARSEL_WEBENGINE_DIR
    add(QStringLiteral(TARSEL_WEBENGINE_DIR "/") + file);
#endif
    return candidates;
}

QString FindWebEngineModule(const QString &programDir)
{
    const QStringList candidates = WebEngineModuleCandidates(programDir);
    for (const QString &path : candidates)
        if (QFileInfo::exists(path)) return path;
    return candidates.front();  // the load then names the usual place in its error
}

QString WebEngineModulePath()
{
    // Without an application object the program's folder is taken from the canonical path of
    // /proc/self/exe instead.
    return FindWebEngineModule(QCoreApplication::instance()
                                   ? QCoreApplication::applicationDirPath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

QString LoadWebEngineModule()
{
    ModuleState &s = moduleState();
    // A second call neither retries nor reloads; it returns the text of the first attempt, empty
    // or not.
    if (s.tried) return s.error;
    s.tried = true;
    QLibrary lib(WebEngineModulePath());
    if (!lib.load()) {
        s.error = QStringLiteral("Web tarayıcısı yüklenemedi: ") + lib.errorString();
        return s.error;
    }
    s.create = reinterpret_cast<CreateViewFn>(lib.resolve("tarsel_webengine_create_view"));
    // The error stays empty only when both the load and the symbol lookup succeeded.
    if (!s.create) s.error = QStringLiteral("Web tarayıcısı yüklenemedi: ") + lib.errorString();
    return s.error;  // the module stays loaded for the rest of the run
}

WebPage::WebPage(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    error_ = LoadWebEngineModule();
    // An empty error means create was resolved, so the factory is called only then.
    if (error_.isEmpty()) engineView_ = moduleState().create(this);
    if (engineView_) {
        lay->addWidget(engineView_);
        // String-based connect, because the view's concrete type is known only inside the module.
        connect(engineView_, SIGNAL(loadFinished(bool)), this, SLOT(onLoadFinished(bool)));
    } else {
        if (error_.isEmpty()) error_ = QStringLiteral("Web tarayıcısı oluşturulamadı");
        fallback_ = new QLabel(this);
        fallback_->setWordWrap(true);
        fallback_->setAlignment(Qt::AlignCenter);
        fallback_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lay->addWidget(fallback_);
    }
}

WebPage::~WebPage() = default;

void WebPage::load(const QUrl &url)
{
    url_ = url;
    loadDone_ = false;
    loadOk_ = false;
    if (engineView_) {
        engineView_->setProperty("url", url);
        return;
    }
    fallback_->setText(error_ + QStringLiteral("\n\n") + url.toString());
    // Queued so loadFinished(false) arrives after load has returned, as it would from the engine;
    // until then loadDone() stays false.
    QMetaObject::invokeMethod(this, [this] { onLoadFinished(false); }, Qt::QueuedConnection);
}

void WebPage::onLoadFinished(bool ok)
{
    loadDone_ = true;
    loadOk_ = ok;
    Q_EMIT loadFinished(ok);
}

}  // namespace tarsel
