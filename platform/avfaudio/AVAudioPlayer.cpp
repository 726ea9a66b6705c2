/*
 * Plays sound files through ALSA on a background thread, reading them with libsndfile, and keeps a
 * process-wide log of every file played. initWithContentsOfURL opens the file once, only to learn
 * its length, and closes it again. play appends the path to the log, copies the output device name
 * under the log's mutex, reopens the file and, unless the main run loop is virtual, hands it with
 * an opened device to writeToOutput on a new thread. Whether or not sound is heard, the end of
 * playing is timed on the main run loop by the file's duration; stop and the destructor cancel
 * that timer.
 */
#include "platform/avfaudio/AVAudioPlayer.h"

#include <mutex>
#include <vector>

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include "platform/avfaudio/AVAudioInputSource.h"
#include "platform/avfaudio/LazySoundLibraries.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ThreadStart.h"

namespace platform {

namespace {
constexpr const char* kDefaultOutput = "default";

// Shared by every player: the played paths and the device name are read and written only under
// mutex, and the registered reset empties the log and restores the default device.
struct OutputLog {
    std::mutex mutex;
    std::vector<std::filesystem::path> played;
    std::string device = kDefaultOutput;
    OutputLog() {
        registerSharedInstanceReset([this] {
            std::lock_guard lock(mutex);
            played.clear();
            device = kDefaultOutput;
        });
    }
};
OutputLog& outputLog() {
    static OutputLog log;
    return log;
}
// ALSA prints its own complaints on stderr; a missing device is an ordinary silent case here.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// The output device set up for the file's rate and channels, or none.
Pcm openOutput(const std::string& device, const SF_INFO& info) {
    // A non-empty result means the library could not be loaded; the player then has no device and
    // stays silent.
    if (LazyLibrary::load("libasound.so.2")) return nullptr;
    static std::once_flag once;
    // The handler is installed once per process, after the library is loaded, since it is itself a
    // lazily bound call.
    std::call_once(once, [] { snd_lib_error_set_handler(&quietAlsa); });
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0 || !pcm) return nullptr;
    Pcm owned(pcm);
    // Floats, interleaved, the file's own channels and rate, ALSA resampling allowed, and a 100000
    // microsecond (0.1 s) latency target; a device that refuses these gives no output, and `owned`
    // closes it.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(info.channels), static_cast<unsigned>(info.samplerate), 1,
                           100000) < 0)
        return nullptr;
    return owned;
}

// The output thread: the file in blocks of 1024 frames until its end or a stop.
void writeToOutput(std::stop_token stop, Pcm pcm, std::unique_ptr<SNDFILE, SoundFileCloser> file,
                   int channels) {
    // One block holds 1024 frames of interleaved samples: a stereo file needs 2048 floats.
    std::vector<float> block(1024 * static_cast<std::size_t>(channels));
    while (!stop.stop_requested()) {
        sf_count_t frames = sf_readf_float(file.get(), block.data(), 1024);
        if (frames <= 0) break;
        sf_count_t written = 0;
        while (written < frames && !stop.stop_requested()) {
            // A short write leaves the rest in the block; the offset is in floats, so 300 frames
            // written in stereo start the next write at element 600.
            auto n = snd_pcm_writei(pcm.get(), block.data() + written * channels,
                                    static_cast<snd_pcm_uframes_t>(frames - written));
            if (n < 0) {
                // An error that recover cannot clear ends the thread at once.
                if (snd_pcm_recover(pcm.get(), static_cast<int>(n), 1) < 0) return;
                continue;
            }
            written += n;
        }
    }
    // A stop discards what is still queued so that silence is immediate; a file read to its end
    // waits until its queued frames have been heard.
    if (stop.stop_requested())
        snd_pcm_drop(pcm.get());
    else
        snd_pcm_drain(pcm.get());
}

} // namespace

void AVAudioPlayer::setOutputDevice(std::string device) {
    auto& log = outputLog();
    std::lock_guard lock(log.mutex);
    log.device = std::move(device);
}

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::initWithContentsOfURL(const std::filesystem::path& url,
                                                                    const std::string&,
                                                                    std::optional<NSError>* error) {
    if (auto missing = LazyLibrary::load("libsndfile.so.1")) {
        if (error)
            *error = NSError{"NSOSStatusErrorDomain", 2003334207,
                             "The operation couldn’t be completed. (" + url.filename().string() + ": " +
                                 *missing + ")"};
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(url.c_str(), SFM_READ, &info);
    if (!file || info.samplerate <= 0) {
        if (error)
            *error = NSError{"NSOSStatusErrorDomain", 2003334207,
                             "The operation couldn’t be completed. (" + url.filename().string() + ": " +
                                 sf_strerror(file) + ")"};
        if (file) sf_close(file);
        return nullptr;
    }
    sf_close(file);
    // For example, 88200 frames at 44100 Hz give 2.0 seconds; `samplerate` was checked positive
    // above.
    const double duration = static_cast<double>(info.frames) / info.samplerate;
    return std::make_shared<AVAudioPlayer>(url, duration);
}

AVAudioPlayer::~AVAudioPlayer() {
    if (finish_) RunLoop::main().cancel(finish_);
    output_ = {}; // stops and joins
}

bool AVAudioPlayer::prepareToPlay() {
    prepared_ = true;
    return true;
}

bool AVAudioPlayer::play() {
    prepared_ = true;
    // A second play while playing neither restarts the sound nor logs the path again.
    if (playing_) return true;
    playing_ = true;
    std::string device;
    {
        auto& log = outputLog();
        std::lock_guard lock(log.mutex);
        log.played.push_back(url_);
        device = log.device;
    }
    // Any earlier output thread is stopped before a new one can be made.
    output_ = {};
    throughOutput_ = false;
    if (!RunLoop::main().isVirtual()) {
        SF_INFO info{};
        std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open(url_.c_str(), SFM_READ, &info));
        if (file && info.channels > 0) {
            if (auto pcm = openOutput(device, info)) {
                std::string why;
                auto made = ThreadStart::start(
                    [pcm = std::move(pcm), file = std::move(file),
                     channels = info.channels](std::stop_token stop) mutable {
                        writeToOutput(stop, std::move(pcm), std::move(file), channels);
                    },
                    &why);
                throughOutput_ = made.has_value();
                if (made) {
                    output_ = std::move(*made);
                } else {
                    // Played without a sound, as on a machine without an output.
                    console().print("AVAudioPlayer: " + url_.string() +
                                    " is not heard: " + ThreadStart::failure(why));
                }
            }
        }
    }
    std::weak_ptr<AVAudioPlayer> weak = weak_from_this();
    // The player is held only weakly, so a player released before its duration ends is not
    // touched.
    finish_ = RunLoop::main().schedule(duration_, [weak] {
        if (auto self = weak.lock()) {
            self->finish_ = 0;
            self->playing_ = false;
        }
    });
    return true;
}

void AVAudioPlayer::stop() {
    output_ = {};
    if (finish_) RunLoop::main().cancel(finish_);
    finish_ = 0;
    playing_ = false;
}

std::vector<std::filesystem::path> AVAudioPlayer::playedSounds() {
    auto& log = outputLog();
    std::lock_guard lock(log.mutex);
    return log.played;
}

} // namespace platform
