// WAV bytes from rendered PCM, and the music library that renders each MML file once and keeps
// the result in a cache folder keyed by the text's hash.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/audio/mml_score.h"
#include "platform/base/files.h"
#include "platform/audio/synth.h"
#include "platform/base/files.h"
#include "platform/base/threads.h"

namespace cf {

namespace {

// Ten minutes of 44.1 kHz stereo; a longer file in the cache is not one of ours.
constexpr std::size_t kMaxCachedBytes = 128 * kMiB;

// Bump when the sound of a text changes, so stale cache files are not used.
constexpr std::string_view kSynthVersion = "cf-synth-1";

// The worker yields to the game's own thread: on one core, rendering ahead must not delay the
// first frame. (Linux gives each thread its own nice value.)
void yieldToTheGame() {
#if defined(__linux__)
    // The id from gettid limits the nice value to the calling thread, so this has to run on the
    // worker itself. The result is ignored: if the call fails, the worker keeps its normal
    // priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

// WAV fields are little-endian, so the low byte goes out first: 0xAC44 is written as 44 AC.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// Hashes the synth version and then the text, so a change to either gives a new cache file name.
// The zero padding keeps the result at exactly 16 digits, which the clean-up in make() counts on;
// the 17th byte of the buffer holds the terminator.
std::string hashHex(std::string_view text) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    auto mix = [&h](std::string_view s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    mix(kSynthVersion);
    mix(text);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Reads rate and channel count at the fixed offsets of the 44-byte header that toWav() writes, and
// takes the rest as 16-bit samples. A stereo file at 44100 Hz with 176444 bytes has 176400 bytes
// of data, at 176400 bytes per second: 1 s. A short buffer or a zero field gives 0 rather than a
// division by zero.
double wavSeconds(const std::vector<uint8_t>& wav) {
    if (wav.size() < 44) return 0;
    // The top byte is widened to unsigned before the shift, because shifting it by 24 as an int
    // could run into the sign bit.
    const uint32_t rate = wav[24] | wav[25] << 8 | wav[26] << 16 | uint32_t(wav[27]) << 24;
    const unsigned channels = wav[22] | wav[23] << 8;
    if (rate == 0 || channels == 0) return 0;
    return static_cast<double>(wav.size() - 44) / (2.0 * channels * rate);
}

bool looksLikeWav(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 44) return false;
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "RIFF") return false;
    // The size field counts everything after its own first eight bytes. A cache file that was cut
    // short therefore fails this test and make() renders the piece again.
    uint32_t riffSize = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    return riffSize + 8 == bytes.size();
}

}  // namespace

std::vector<uint8_t> toWav(const Pcm& pcm) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The 44-byte header less the eight bytes before this count ends leaves 36; looksLikeWav()
    // checks the same sum.
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 2);  // stereo
    put32(out, static_cast<uint32_t>(pcm.sampleRate));
    put32(out, static_cast<uint32_t>(pcm.sampleRate) * 4);  // bytes per second
    put16(out, 4);                                          // bytes per frame
    put16(out, 16);                                         // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    out.resize(44 + dataBytes);
    // Taken only after the resize, which may move the buffer.
    uint8_t* p = out.data() + 44;
    for (int16_t s : pcm.samples) {
        auto u = static_cast<uint16_t>(s);
        *p++ = static_cast<uint8_t>(u & 0xff);
        *p++ = static_cast<uint8_t>(u >> 8);
    }
    return out;
}

MusicLibrary::MusicLibrary(std::filesystem::path musicDir,
                           std::optional<std::filesystem::path> cacheDir)
    : musicDir_(std::move(musicDir)), cacheDir_(std::move(cacheDir)) {
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and so a library with no music. The key is the file name without its extension:
    // "boss.mml" is asked for as "boss".
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(musicDir_, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".mml") {
            files_[entry.path().stem().string()] = entry.path();
        }
    }
}

std::vector<std::string> MusicLibrary::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, path] : files_) out.push_back(name);
    return out;
}

int MusicLibrary::renderCount() const {
    std::lock_guard lock(mutex_);
    return renders_;
}

MusicLibrary::~MusicLibrary() {
    stopping_ = true;
    if (worker_.joinable()) worker_.join();
}

std::string MusicLibrary::readText(const std::string& name) const {
    std::filesystem::path path;
    {
        // The lock covers just the lookup. The path is copied out so that the slow file read holds
        // nobody up.
        std::lock_guard lock(mutex_);
        auto file = files_.find(name);
        if (file == files_.end()) throw std::out_of_range("no music named '" + name + "'");
        path = file->second;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the stream buffer directly and leave the stream's flags alone, so it is a
    // failed open that shows up here.
    if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
    return text;
}

// Parses without rendering, which is enough for a looping piece: renderMml() cuts a loop at the
// latest channel end, so the score already gives its length. A piece that does not loop yields
// nullopt, because its ringing tail is known only after rendering. Parse errors are thrown again
// with the file name added.
std::optional<double> MusicLibrary::loopLength(const std::string& name) const {
    const std::string text = readText(name);
    mml::Score score;
    try {
        score = mml::parseScore(text);
    } catch (const MmlError& e) {
        throw MmlError(e.line, e.column, e.message, name + ".mml");
    }
    if (!score.loop) return std::nullopt;
    double end = 0;
    for (const mml::Channel& c : score.channels) end = std::max(end, c.end);
    return end;
}

void MusicLibrary::remember(const std::string& name, double seconds) {
    std::lock_guard lock(mutex_);
    lengths_[name] = seconds;
}

double MusicLibrary::seconds(const std::string& name) {
    {
        std::unique_lock lock(mutex_);
        // While the worker still has this name queued, waiting avoids doing the same work here.
        // The worker must not call seconds() for a queued name itself, as it would wait for its
        // own progress.
        done_.wait(lock, [&] { return !ahead_.contains(name); });
        if (auto it = lengths_.find(name); it != lengths_.end()) return it->second;
        if (auto it = loaded_.find(name); it != loaded_.end()) return wavSeconds(it->second);
    }
    // Done without the lock, because loopLength() and wav() take it themselves. An error the
    // worker swallowed for this name comes up again here and reaches the caller.
    const std::optional<double> loop = loopLength(name);
    const double length = loop ? *loop : wavSeconds(wav(name));
    remember(name, length);
    return length;
}

void MusicLibrary::renderAhead(const std::vector<std::string>& first, bool renderMusic) {
    // Without a thread each clip is made when it is first asked for.
    if constexpr (!kThreadsAvailable) return;
    std::vector<std::string> order = first;
    for (const std::string& name : names()) {
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    }
    {
        std::lock_guard lock(mutex_);
        ahead_.insert(order.begin(), order.end());
    }
    worker_ = std::thread([this, order, renderMusic] {
        yieldToTheGame();
        auto done = [this](const std::string& name) {
            {
                std::lock_guard lock(mutex_);
                ahead_.erase(name);
            }
            done_.notify_all();
        };
        // Whatever stops the worker, nobody is left waiting for it.
        struct Finish {
            MusicLibrary& library;
            ~Finish() {
                {
                    std::lock_guard lock(library.mutex_);
                    library.ahead_.clear();
                }
                library.done_.notify_all();
            }
        } finish{*this};
        std::vector<std::string> toRender;
        for (const std::string& name : order) {
            if (stopping_) return;
            if (renderMusic) {
                toRender.push_back(name);
                continue;
            }
            try {
                if (std::optional<double> loop = loopLength(name)) {
                    remember(name, *loop);
                    done(name);
                    continue;
                }
            } catch (const std::exception&) {
                // seconds() reports it when the game asks for the clip.
                done(name);
                continue;
            }
            toRender.push_back(name);
        }
        for (const std::string& name : toRender) {
            if (stopping_) return;
            try {
                const double length = wavSeconds(wav(name));
                if (!renderMusic) remember(name, length);
            } catch (const std::exception&) {
                // The game reports it when it asks for the clip.
            }
            done(name);
        }
    });
}

bool MusicLibrary::beingMade(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return !loaded_.contains(name) && (ahead_.contains(name) || rendering_.contains(name));
}

const std::vector<uint8_t>& MusicLibrary::wav(const std::string& name) {
    {
        std::unique_lock lock(mutex_);
        // Another thread making this clip: wait for it rather than render it twice.
        done_.wait(lock, [&] { return !rendering_.contains(name); });
        if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
        if (!files_.contains(name)) throw std::out_of_range("no music named '" + name + "'");
        // Claims the name under the same lock as the checks above, so two threads cannot both
        // start on it. If the render throws, nothing is stored, and a woken waiter finds no clip
        // and tries for itself.
        rendering_.insert(name);
    }
    // Whatever happens below, the name is released and any waiter woken.
    struct Release {
        MusicLibrary& library;
        const std::string& name;
        ~Release() {
            {
                std::lock_guard lock(library.mutex_);
                library.rendering_.erase(name);
            }
            library.done_.notify_all();
        }
    } release{*this, name};
    std::vector<uint8_t> bytes = make(name);
    // Declared after the release guard and so destroyed before it: the mutex is free again when
    // the guard's destructor locks it. The clip is also stored by then, so woken waiters find it.
    std::lock_guard lock(mutex_);
    return loaded_[name] = std::move(bytes);
}

std::vector<uint8_t> MusicLibrary::make(const std::string& name) {
    const std::string text = readText(name);
    std::filesystem::path source;
    {
        std::lock_guard lock(mutex_);
        source = files_.at(name);
    }
    std::optional<std::filesystem::path> cached;
    if (cacheDir_) {
        cached = *cacheDir_ / (name + "-" + hashHex(text) + ".wav");
        if (FileRead read = readBoundedFile(*cached, kMaxCachedBytes); read.ok) {
            std::vector<uint8_t> bytes(read.data.begin(), read.data.end());
            if (looksLikeWav(bytes)) return bytes;
        }
    }

    std::vector<uint8_t> bytes;
    try {
        bytes = toWav(renderMml(text, 44100, &stopping_));
    } catch (const MmlError& e) {
        throw MmlError(e.line, e.column, e.message, source.filename().string());
    }
    {
        std::lock_guard lock(mutex_);
        ++renders_;
    }

    if (cached) {
        // The cache only saves time: any failure here just means rendering again next time.
        std::error_code ec;
        std::filesystem::create_directories(*cacheDir_, ec);
        // Whole or not at all: the cache folder is shared by every run of the game, side by side.
        std::string error;
        writeFileAtomically(
            *cached, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            error);
        // Older renders of the same name are dead weight once the text has changed.
        std::string prefix = name + "-";
        for (const auto& entry : std::filesystem::directory_iterator(*cacheDir_, ec)) {
            std::string f = entry.path().filename().string();
            if (f.size() == prefix.size() + 20 && f.starts_with(prefix) && f.ends_with(".wav") &&
                entry.path() != *cached &&
                std::all_of(f.begin() + static_cast<long>(prefix.size()), f.end() - 4, [](char ch) {
                    return std::isxdigit(static_cast<unsigned char>(ch));
                })) {
                std::error_code rm;
                std::filesystem::remove(entry.path(), rm);
            }
        }
    }
    return bytes;
}

}  // namespace cf
