/*
 * Finds the audio module in a list of folders, takes its entry points once, and hands out media
 * and speech objects that forward to it. Those objects ask loaded() on their first real use and
 * then keep what the module created for them. The record behind loaded() is filled completely or
 * left empty, so a non-null createMedia stands for a usable module. Folders have to be added
 * before the first load, because the search is not repeated.
 */
#include "sound/AudioModule.h"

#include "common/FailureCode.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace velodna {

namespace {

struct AudioModule {
    // Set before the search starts, so a search that found nothing is remembered too.
    bool tried = false;
    CreateMediaBackendFn createMedia = nullptr;
    CreateSpeechOutputFn createSpeech = nullptr;
    DecodeSoundFn decode = nullptr;
    QString path;
};

AudioModule& module()
{
    static AudioModule m;
    return m;
}

} // namespace

// Returns the list itself, so a caller's additions change the search. Without an application
// object at the first call the list starts empty, since the executable's folder is not known then.
QStringList& audioModuleFolders()
{
    static QStringList folders = [] {
        QStringList f;
        if (QCoreApplication::instance()) {
            const QString dir = QCoreApplication::applicationDirPath();
            f << dir << dir + QStringLiteral("/../lib/velodna");
        }
        return f;
    }();
    return folders;
}

namespace {

const AudioModule& loaded()
{
    AudioModule& m = module();
    if (m.tried)
        return m;
    m.tried = true;
    for (const QString& folder : audioModuleFolders()) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(kAudioModuleFileName);
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: the objects it made live until the program ends.
        // The handle belongs to the application, which frees it at exit
        // (freeing a QLibrary leaves its library loaded).
        auto* lib = new QLibrary(path, QCoreApplication::instance());
        if (!lib->load()) {
            delete lib;
            continue;
        }
        auto version = reinterpret_cast<AudioInterfaceFn>(lib->resolve("velodnaAudioInterface"));
        auto media = reinterpret_cast<CreateMediaBackendFn>(lib->resolve("velodnaAudioCreateMedia"));
        auto speech = reinterpret_cast<CreateSpeechOutputFn>(lib->resolve("velodnaAudioCreateSpeech"));
        auto decode = reinterpret_cast<DecodeSoundFn>(lib->resolve("velodnaAudioDecode"));
        // The version is asked for only after its function was found, and one missing entry point
        // rejects the whole library. The search then goes on with the next folder.
        if (!version || version() != kAudioModuleInterface || !media || !speech || !decode) {
            // Unloading is possible here because nothing has been created from this library yet.
            lib->unload();
            delete lib;
            continue;
        }
        m.createMedia = media;
        m.createSpeech = speech;
        m.decode = decode;
        // Resolves links and the ".." of the installation folder: /opt/v/bin/../lib/velodna
        // becomes /opt/v/lib/velodna.
        m.path = QFileInfo(path).canonicalFilePath();
        break;
    }
    return m;
}

class DeviceMediaBackend final : public MediaBackend {
  public:
    int open(const QString& alias, const QString& path, MediaKind kind) override
    {
        MediaBackend* r = real();
        return r ? r->open(alias, path, kind) : kDeviceUnavailable;
    }
    void play(const QString& alias, bool wait) override
    {
        if (MediaBackend* r = real())
            r->play(alias, wait);
    }
    // Reads real_ directly, so a query loads nothing; the 0 lets a waiting caller go on at once.
    int remainingMs(const QString& alias) const override { return real_ ? real_->remainingMs(alias) : 0; }
    void stop(const QString& alias) override
    {
        if (real_)
            real_->stop(alias);
    }
    void close(const QString& alias) override
    {
        if (real_)
            real_->close(alias);
    }
    // Loads the module: what is prepared is what the next opens will play.
    void prepare(const QStringList& paths) override
    {
        if (MediaBackend* r = real())
            r->prepare(paths);
    }
    bool prepared(const QString& path) const override { return real_ && real_->prepared(path); }

  private:
    // Creates the module's backend on the first call. A failure is kept as well: later calls
    // return null without another attempt.
    MediaBackend* real()
    {
        if (!tried_) {
            tried_ = true;
            if (const auto create = loaded().createMedia)
                real_.reset(create());
        }
        return real_.get();
    }
    bool tried_ = false;
    std::unique_ptr<MediaBackend> real_;
};

// Creates its output on the first playWav(); until then stop() does nothing and playing() is
// false.
class DeviceSpeechOutput final : public SpeechOutput {
  public:
    void playWav(const QByteArray& wavBytes) override
    {
        if (!tried_) {
            tried_ = true;
            if (const auto create = loaded().createSpeech)
                real_.reset(create());
        }
        if (real_)
            real_->playWav(wavBytes);
    }
    void stop() override
    {
        if (real_)
            real_->stop();
    }
    bool playing() const override { return real_ && real_->playing(); }

  private:
    bool tried_ = false;
    std::unique_ptr<SpeechOutput> real_;
};

} // namespace

std::unique_ptr<MediaBackend> makeDeviceMediaBackend()
{
    return std::make_unique<DeviceMediaBackend>();
}

std::unique_ptr<SpeechOutput> makeDeviceSpeechOutput()
{
    return std::make_unique<DeviceSpeechOutput>();
}

bool loadAudioModule()
{
    return loaded().createMedia != nullptr;
}

bool decodeSound(const QByteArray& file, MediaKind kind, int rate, int channels,
                 std::vector<unsigned char>& pcm)
{
    const auto decode = loaded().decode;
    return decode && decode(file, kind, rate, channels, pcm);
}

bool audioModuleLoaded()
{
    // Goes through module() and not loaded(), so that asking does not itself start the search.
    return module().createMedia != nullptr;
}

QString audioModulePath()
{
    return module().path;
}

} // namespace velodna
