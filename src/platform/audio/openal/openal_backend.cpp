/*
 * Plays voices through OpenAL, on the default sound device or on a loopback device whose mix is
 * fetched by Render. Start uploads a clip to a buffer on first use, takes a source from a pool and
 * ties both to a new voice id; Stop gives the source back, and Update frees buffers whose clips
 * are gone. Calls that reach OpenAL first make this backend's context current, because OpenAL acts
 * on whichever context is current. A voice that got no source stays registered but silent.
 */
#include "platform/audio/openal/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
// The browser's OpenAL has no extensions header and no loopback devices: there only the
// device opens.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define BH_AL_LOOPBACK 1
#else
#define BH_AL_LOOPBACK 0
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <algorithm>
#include <unordered_map>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace bh {

// Owns the device, its context and everything made in it. The factories fill it step by step, and
// the destructor copes with a half-filled one, so they can simply return on failure.
struct OpenAlBackend::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    float masterGain = 1;

    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint id = 0;
        // Voices whose source has this buffer attached; Start raises it and Release lowers it.
        int users = 0;
    };
    struct Voice {
        ALuint source = 0;  // 0: a silent voice (an empty clip, or no source to be had)
        // A plain pointer that does not keep the clip alive. SetTime and DevicePosition read
        // through it, so whoever starts a voice must hold the clip until the voice is stopped.
        const AudioClip* clip = nullptr;
        float pitch = 1;
        bool held = false;  // paused by pitch 0
    };
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::unordered_map<VoiceId, Voice> voices;
    std::vector<ALuint> freeSources;
    VoiceId nextVoice = 1;
    bool reportedNoSource = false;

    // Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a
    // source. The context must be current for both, and it is released before it is destroyed,
    // with the device closed last.
    ~Device() {
        if (context) {
            alcMakeContextCurrent(context);
            for (auto& [_, v] : voices) {
                if (!v.source) continue;
                alSourceStop(v.source);
                alDeleteSources(1, &v.source);
            }
            for (ALuint s : freeSources) alDeleteSources(1, &s);
            for (auto& [_, b] : buffers) alDeleteBuffers(1, &b.id);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    void Current() const { alcMakeContextCurrent(context); }

    Voice* Find(VoiceId id) {
        auto it = voices.find(id);
        return it == voices.end() ? nullptr : &it->second;
    }
    const Voice* Find(VoiceId id) const {
        auto it = voices.find(id);
        return it == voices.end() ? nullptr : &it->second;
    }

    // The clip's buffer, made on first use. 0 for an empty clip.
    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
        if (!clip || clip->Frames() == 0 || clip->Frequency() <= 0) return 0;
        auto it = buffers.find(clip.get());
        // The map is keyed by address, and a new clip can be allocated where a dead one was. An
        // expired weak pointer tells the two apart: the old buffer is dropped and the new clip
        // gets its own.
        if (it != buffers.end() && !it->second.clip.expired()) return it->second.id;
        if (it != buffers.end()) {
            alDeleteBuffers(1, &it->second.id);
            buffers.erase(it);
        }
        Buffer b;
        b.clip = clip;
        // Clears an error left by earlier calls, so the check after the upload speaks only for the
        // calls in between.
        alGetError();
        alGenBuffers(1, &b.id);
        ALenum format = clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(b.id, format, clip->Samples().data(),
                     static_cast<ALsizei>(clip->Samples().size() * sizeof(int16_t)), clip->Frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b.id);
            return 0;
        }
        buffers.emplace(clip.get(), b);
        return b.id;
    }

    // Prefers a returned source to a new one. Returns 0 when OpenAL cannot make another, which
    // Start turns into a silent voice.
    ALuint TakeSource() {
        if (!freeSources.empty()) {
            ALuint s = freeSources.back();
            freeSources.pop_back();
            return s;
        }
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return 0;
        // Heard as is: at the listener, no distance fading, no panning.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        // These settings are made once per source and survive reuse, because neither Release nor
        // Start touches them.
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        return s;
    }

    void Release(Voice& v) {
        if (!v.source) return;
        alSourceStop(v.source);
        // Only possible after the stop above: OpenAL rejects a buffer change on a playing source.
        // Without the detach, a pooled source would keep its last buffer from being deleted.
        alSourcei(v.source, AL_BUFFER, 0);
        freeSources.push_back(v.source);
        v.source = 0;
        auto it = buffers.find(v.clip);
        // The buffer stays in the map even at 0 users, so playing the clip again needs no upload.
        if (it != buffers.end()) --it->second.users;
    }

    void PurgeBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            // Both conditions count: a clip still alive may be played again, and a buffer still in
            // use cannot be deleted.
            if (it->second.users <= 0 && it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

namespace {

bool MakeContext(OpenAlBackend::Device& d, const ALCint* attributes, std::string* error) {
    // Stored in the Device before the check, so its destructor also frees a context that could not
    // be made current.
    d.context = alcCreateContext(d.device, attributes);
    if (!d.context || !alcMakeContextCurrent(d.context)) {
        *error = "cannot make an OpenAL context";
        return false;
    }
    alDistanceModel(AL_NONE);
    alListenerf(AL_GAIN, 1);
    return true;
}

}  // namespace

OpenAlBackend::OpenAlBackend(std::unique_ptr<Device> device) : d_(std::move(device)) {}
// Defined here, where Device is a complete type, as the unique_ptr needs that to delete it.
OpenAlBackend::~OpenAlBackend() = default;

std::unique_ptr<OpenAlBackend> OpenAlBackend::OpenDevice(std::string* error) {
    auto d = std::make_unique<Device>();
    d->device = alcOpenDevice(nullptr);
    if (!d->device) {
        *error = "no sound device";
        return nullptr;
    }
    if (!MakeContext(*d, nullptr, error)) return nullptr;
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(d)));
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::OpenLoopback(int sampleRate, std::string* error) {
#if !BH_AL_LOOPBACK
    (void)sampleRate;
    *error = "OpenAL has no loopback devices (ALC_SOFT_loopback)";
    return nullptr;
#else
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        *error = "OpenAL has no loopback devices (ALC_SOFT_loopback)";
        return nullptr;
    }
    // Extension functions are not linked directly; they are looked up by name at run time, and
    // either one may come back null.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto d = std::make_unique<Device>();
    d->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !d->renderSamples) {
        *error = "OpenAL's loopback functions are missing";
        return nullptr;
    }
    d->device = open(nullptr);
    if (!d->device) {
        *error = "cannot open an OpenAL loopback device";
        return nullptr;
    }
    d->loopback = true;
    // A plain mix: no head-related filtering, no output limiter, so levels can be compared exactly.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    // The stereo float format asked for here is what Render relies on when it sizes its output.
    if (!MakeContext(*d, attributes, error)) return nullptr;
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(d)));
#endif
}

VoiceId OpenAlBackend::Start(const VoiceDesc& desc) {
    d_->Current();
    VoiceId id = d_->nextVoice++;
    Device::Voice v;
    v.clip = desc.clip.get();
    ALuint buffer = d_->BufferFor(desc.clip);
    if (buffer) v.source = d_->TakeSource();
    // Logged once per backend, however many sounds go silent afterwards. An empty clip has no
    // buffer and is not reported.
    if (buffer && !v.source && !d_->reportedNoSource) {
        d_->reportedNoSource = true;
        Log::Error("Audio: OpenAL has no more sources; further sounds are silent while so many play");
    }
    if (v.source) {
        ++d_->buffers[v.clip].users;
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcef(v.source, AL_GAIN, std::max(desc.gain, 0.0f));
        alSourcei(v.source, AL_LOOPING, desc.loop ? AL_TRUE : AL_FALSE);
        v.pitch = std::max(desc.pitch, 0.0f);
        // OpenAL specifies AL_PITCH for positive values only, so speed 0 is done by pausing, with
        // a harmless 1 set in the meantime.
        v.held = v.pitch <= 0;
        alSourcef(v.source, AL_PITCH, v.held ? 1.0f : v.pitch);
        float length = desc.clip->Length();
        alSourcef(v.source, AL_SEC_OFFSET, std::clamp(desc.startTime, 0.0f, length));
        // A fresh source starts at the offset set before it plays (or is paused).
        if (v.held) alSourcePause(v.source);
        else alSourcePlay(v.source);
    }
    // Silent voices are entered too, so the caller gets a usable id and the setters pass over it.
    d_->voices.emplace(id, v);
    return id;
}

void OpenAlBackend::Stop(VoiceId voice) {
    d_->Current();
    auto it = d_->voices.find(voice);
    if (it == d_->voices.end()) return;
    // Must come before the erase, which would otherwise lose the source's id and never return it
    // to the pool.
    d_->Release(it->second);
    d_->voices.erase(it);
}

void OpenAlBackend::SetPitch(VoiceId voice, float pitch) {
    d_->Current();
    Device::Voice* v = d_->Find(voice);
    if (!v || !v->source) return;
    v->pitch = std::max(pitch, 0.0f);
    // Going from 1 to 0 to 0.5 pauses the source, leaves AL_PITCH at 1, then sets 0.5 and resumes.
    // A second 0 in a row does nothing more.
    if (v->pitch <= 0) {
        if (!v->held) alSourcePause(v->source);
        v->held = true;
        return;
    }
    alSourcef(v->source, AL_PITCH, v->pitch);
    // Guarded because alSourcePlay on a source that is already playing would restart it from the
    // beginning.
    if (v->held) {
        v->held = false;
        alSourcePlay(v->source);  // a paused source goes on from where it was
    }
}

void OpenAlBackend::SetGain(VoiceId voice, float gain) {
    d_->Current();
    if (Device::Voice* v = d_->Find(voice); v && v->source) alSourcef(v->source, AL_GAIN, std::max(gain, 0.0f));
}

void OpenAlBackend::SetLooping(VoiceId voice, bool loop) {
    d_->Current();
    if (Device::Voice* v = d_->Find(voice); v && v->source) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlBackend::SetTime(VoiceId voice, float seconds) {
    d_->Current();
    Device::Voice* v = d_->Find(voice);
    if (!v || !v->source) return;
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    // A source the device finished early plays again from the new place.
    if (state == AL_STOPPED && !v->held) alSourcePlay(v->source);
    // Seconds count in the clip's own time, whatever the pitch: in a 2-second clip, 5 is cut to 2
    // and -1 becomes 0.
    alSourcef(v->source, AL_SEC_OFFSET, std::clamp(seconds, 0.0f, v->clip ? v->clip->Length() : 0.0f));
}

void OpenAlBackend::SetMasterGain(float gain) {
    d_->Current();
    d_->masterGain = Clamp01(gain);
    // The listener's gain scales every source in the context, so the voices' own gains stay as
    // they are.
    alListenerf(AL_GAIN, d_->masterGain);
}

// The frame time is not needed, as the device moves its sources by itself.
void OpenAlBackend::Update(float) {
    d_->Current();
    d_->PurgeBuffers();
}

bool OpenAlBackend::Render(size_t frames, std::vector<float>* out) {
    if (!d_->loopback) return false;
    d_->Current();
    // Two interleaved floats per frame, left and right: 480 frames make 960 values. On a real
    // device the function has already returned false and left out untouched.
    out->assign(frames * 2, 0.0f);
    if (frames > 0) d_->renderSamples(d_->device, out->data(), static_cast<ALCsizei>(frames));
    return true;
}

bool OpenAlBackend::IsLoopback() const { return d_->loopback; }

// Asks the device itself where the voice is. Gives -1 for an unknown, silent or finished voice;
// otherwise the offset in frames over the clip's rate, so 24000 at 48000 Hz is 0.5 seconds.
float OpenAlBackend::DevicePosition(VoiceId voice) const {
    d_->Current();
    const Device::Voice* v = d_->Find(voice);
    if (!v || !v->source) return -1;
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) return -1;
    ALint offset = 0;
    alGetSourcei(v->source, AL_SAMPLE_OFFSET, &offset);
    return v->clip && v->clip->Frequency() > 0 ? static_cast<float>(offset) / static_cast<float>(v->clip->Frequency())
                                               : 0;
}

// False for a voice held at pitch 0, whose source is not in the playing state.
bool OpenAlBackend::DevicePlaying(VoiceId voice) const {
    d_->Current();
    const Device::Voice* v = d_->Find(voice);
    if (!v || !v->source) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Counts voices that hold a source; silent voices and pooled sources are left out.
size_t OpenAlBackend::LiveSources() const {
    size_t n = 0;
    for (const auto& [_, v] : d_->voices) n += v.source ? 1 : 0;
    return n;
}

float OpenAlBackend::MasterGain() const { return d_->masterGain; }

// When no device opens, the engine keeps the backend it has, and the reason goes to the log as
// information, not as an error.
bool InstallDeviceAudio(Engine& engine) {
    std::string error;
    auto backend = OpenAlBackend::OpenDevice(&error);
    if (!backend) {
        Log::Info("Audio: " + error + "; the game goes on without sound");
        return false;
    }
    engine.Get<Audio>().SetBackend(std::move(backend));
    return true;
}

}  // namespace bh
