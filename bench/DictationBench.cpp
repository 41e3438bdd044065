#include "../tests/Support/Pill/BlankPainter.h"
#include "App/ProgramServices.h"
#include "BenchApplication.h"
#include "Dictation/DictationController.h"
#include "Dictation/Sounds.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Pill/PillPanelView.h"
#include "Platform/AudioFile.h"
#include "Platform/Linux/HunspellSpellChecker.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimAudioComponents.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/Sim/SimKeyEvents.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimSoundPlayer.h"
#include "Platform/Sim/SimWorkspace.h"
#include "Platform/SpellChecker.h"
#include "Platform/Workspace.h"
#include "Runtime/Backend.h"
#include "Runtime/SimSerialQueue.h"
#include "Runtime/ThreadSerialQueue.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/PocketsphinxSpeech.h"
#include "Speech/SpeechModels.h"
#include "Speech/SpeechRecognition.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

constexpr std::uint16_t rightCommand = 54;
constexpr std::uint64_t heldFlags = 0x100000 | 0x10; // command, right side
constexpr std::size_t chunk = 400;                   // 25 ms at 16 kHz

// `seconds` of flite speech at 16 kHz: a sentence said over and over, cut to length. The voice is
// one recorded at 16 kHz, as a microphone records: flite's default voice is telephone speech
// (8 kHz), whose missing upper band widens the recogniser's search well beyond a real voice's.
std::vector<float> spoken(double seconds) {
    QTemporaryDir folder;
    const QString path = folder.filePath("speech.wav");
    QString text;
    for (int i = 0; i < int(seconds) + 1; ++i)
        text += "Please call me when you get home. Thank you for the lovely dinner last night. ";
    if (QProcess::execute("flite", {"-voice", "kal16", "-t", text, "-o", path}) != 0)
        return {};
    auto file = Platform::AudioFile::openForReading(path);
    const auto frames = file.read(std::uint32_t(file.length()));
    auto samples =
        Platform::convertToMono(frames, file.channels(), file.sampleRate(), 16000,
                                std::uint32_t(file.length() * 16000 / file.sampleRate()) + 16);
    samples.resize(std::min(samples.size(), std::size_t(seconds * 16000)));
    return samples;
}

// Two hundred names in the editor's field, the `dictation`th set: each dictation sees other
// words, so the booster spells and searches its terms afresh every time.
QString screenWords(int dictation) {
    static const QStringList openings{"Bri", "Quil", "Zor", "Vel", "Kas",
                                      "Tre", "Mor",  "Dal", "Fen", "Gor"};
    static const QStringList endings{"velle", "fex", "bex", "mira", "tov",
                                     "nik",   "sar", "wyn", "dor",  "lan"};
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << openings[(i + dictation) % 10] + endings[(i / 10 + dictation * 3) % 10] +
                     (i < 100 ? "" : "o");
    return words.join(' ');
}

// From the talk key's release to the paste keystroke posted, leaving out the 0.6 s tail, which
// passes in real time as in the application (the engine may start on the recording meanwhile):
// stopping the recorder, the rest of the speech engine's pass on the clip, correction and
// clean-up, and the delivery. The simulated desktop stands in for keys and
// clipboard; recognition is the real engine with its installed model, boosted toward the
// settings' default vocabulary and the names on the editor's screen, as in the application.
//   argument: the clip's length in seconds. Target: under 0.12 × the length + 50 ms.
void releaseToText(benchmark::State& state) {
    const double seconds = double(state.range(0));
    needApplication();
    Runtime::setBackend(Runtime::Backend::sim);
    auto* clock = new Runtime::Sim::VirtualScheduler();
    Runtime::setScheduler(std::unique_ptr<Runtime::Scheduler>(clock));
    Platform::setAudioHardware(std::make_unique<Platform::Sim::SimAudioHardware>());
    auto owned = std::make_unique<Platform::Sim::SimAudioComponents>();
    owned->deviceFormat = Platform::AudioFormat{16000, 1};
    auto* components = owned.get();
    Platform::setAudioComponents(std::move(owned));
    auto ownedKeys = std::make_unique<Platform::Sim::SimKeyEvents>();
    auto* keys = ownedKeys.get();
    keys->listenAccess = true;
    Platform::setKeyEvents(std::move(ownedKeys));
    auto ownedAccess = std::make_unique<Platform::Sim::SimAccessibility>();
    auto* access = ownedAccess.get();
    Platform::setAccessibility(std::move(ownedAccess));
    auto ownedWorkspace = std::make_unique<Platform::Sim::SimWorkspace>();
    auto* workspace = ownedWorkspace.get();
    Platform::setWorkspace(std::move(ownedWorkspace));
    Platform::setSpellChecker(std::make_unique<Platform::Linux::HunspellSpellChecker>());
    Platform::setClipboard(std::make_unique<Platform::Sim::SimClipboard>());
    Platform::setSoundPlayer(std::make_unique<Platform::Sim::SimSoundPlayer>());
    Platform::setScreens(std::make_unique<Platform::Sim::SimScreens>());
    Platform::setOverlays(std::make_unique<Platform::Sim::SimOverlays>());
    // The speech engine works on threads of its own, as in the application; the rest of the
    // simulated desktop keeps its queues on the virtual clock.
    Runtime::setSerialQueueFactory(
        [](const QString& label) -> std::unique_ptr<Runtime::DispatchQueue> {
            if (label.startsWith("tavrin.speech"))
                return std::make_unique<Runtime::Linux::ThreadSerialQueue>(label);
            return std::make_unique<Runtime::Sim::SimSerialQueue>();
        });
    Speech::setSpeechRecognition(std::make_unique<Speech::Linux::PocketsphinxSpeech>());
    Speech::setSpeechModels(std::make_unique<Speech::Linux::LinuxSpeechModels>());

    const auto clip = spoken(seconds);
    // The speech model is fetched into its folder by the first dictation when missing.
    if (clip.empty()) {
        state.SkipWithError("needs flite");
        return;
    }
    Preferences prefs(std::make_shared<Platform::Sim::MemorySettingsStore>());
    prefs.setHotkey(Hotkey{Hotkey::Kind::modifier, rightCommand, 0});
    prefs.setAiPolish(false);
    prefs.setLearnFromScreen(true);
    prefs.setDuckSpeakers(false);
    Usage usage(std::make_shared<Platform::Sim::MemorySettingsStore>());
    auto services = ProgramServices::dictation();
    services.prefs = &prefs;
    services.usage = &usage;
    services.makeHud = [&prefs](AppState& hudState) {
        return std::make_unique<PillController>(hudState, prefs, std::make_unique<BlankPainter>());
    };
    auto controller = std::make_unique<DictationController>(std::move(services));
    controller->start();

    const auto flags = [&](std::uint64_t held) {
        keys->sessionFlags = held;
        keys->deliver(Platform::KeyEvent{Platform::EventType::flagsChanged, rightCommand, held, 0});
    };
    const auto pasted = [&] {
        for (const auto& event : keys->posted)
            if (event.type == Platform::EventType::keyDown && event.keyCode == 9)
                return true;
        return false;
    };
    constexpr pid_t editor = 4242;
    Platform::RunningApplication front;
    front.bundleIdentifier = "org.xfce.mousepad";
    front.processIdentifier = editor;
    front.localizedName = "Mousepad";
    workspace->frontmost = front;
    auto field = access->make(editor);
    access->app(editor)->set(Platform::AccessibilityAttribute::focusedUIElement,
                             Platform::AccessibilityElementRef(field));
    int dictation = 0;
    for (auto _ : state) {
        keys->posted.clear();
        field->set(Platform::AccessibilityAttribute::value, screenWords(dictation++));
        flags(heldFlags);
        clock->advance(0.05); // the recorder starts and the model loads while the user speaks
        // The clip is spoken in real time: the microphone delivers it as it is said, and the
        // virtual clock keeps pace, so the model, the booster and the decoding of the speech
        // so far have as long as in the application before the release.
        const auto speaking = std::chrono::steady_clock::now();
        auto spokenUntil = speaking;
        for (std::size_t at = 0; at < clip.size();) {
            const auto now = std::chrono::steady_clock::now();
            const auto due = std::min(
                clip.size(),
                std::size_t(std::chrono::duration<double>(now - speaking).count() * 16000));
            for (; at < due; at += chunk)
                components->deliver(
                    {std::vector<float>(clip.begin() + long(at),
                                        clip.begin() + long(std::min(at + chunk, clip.size())))});
            clock->advance(std::chrono::duration<double>(now - spokenUntil).count());
            spokenUntil = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        flags(0);
        // The virtual clock keeps pace with the real one while the engine's threads work.
        auto last = std::chrono::steady_clock::now();
        const auto keepPace = [&] {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            const auto now = std::chrono::steady_clock::now();
            clock->advance(std::chrono::duration<double>(now - last).count());
            last = now;
        };
        const double tailEnds = clock->now() + DictationController::tail;
        while (clock->now() < tailEnds - 0.001)
            keepPace();
        clock->advance(tailEnds - 0.001 - clock->now());

        const auto started = std::chrono::steady_clock::now();
        last = started;
        clock->advance(0.001);
        for (int spins = 0; !pasted(); ++spins) {
            if (controller->state.phase() == AppState::Phase::failed || spins > 400000) {
                const QString why = controller->state.errorMessage().value_or("no text");
                state.SkipWithError(("the dictation typed nothing: " + why).toStdString().c_str());
                break;
            }
            keepPace();
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        clock->advance(5); // the clipboard comes back and the pill goes idle
    }
    state.counters["target_ms"] = 0.12 * seconds * 1000 + 50;
    controller.reset();
    Sounds::unload(); // the cues belong to this run's sound player
    Speech::setSpeechModels(nullptr);
    Speech::setSpeechRecognition(nullptr);
    Platform::setOverlays(nullptr);
    Platform::setScreens(nullptr);
    Platform::setSoundPlayer(nullptr);
    Platform::setClipboard(nullptr);
    Platform::setAccessibility(nullptr);
    Platform::setWorkspace(nullptr);
    Platform::setSpellChecker(nullptr);
    Platform::setKeyEvents(nullptr);
    Platform::setAudioComponents(nullptr);
    Platform::setAudioHardware(nullptr);
    Runtime::setScheduler(nullptr);
    Runtime::setSerialQueueFactory(nullptr);
}

BENCHMARK(releaseToText)
    ->Arg(2)
    ->Arg(5)
    ->Arg(15)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
