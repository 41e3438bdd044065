#include "Dictation/ModelDownload.h"
#include "Install.h"
#include "OpenedUrls.h"
#include "Platform/Sim/SimWorkspace.h"
#include "Runtime/RealScheduler.h"
#include "Settings/ModelStatusView.h"
#include "Speech/Linux/BoundedChild.h"
#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/ModelProcess.h"
#include "Speech/Linux/ModelTrial.h"
#include "Speech/Linux/SherpaTransducer.h"
#include "TransducerModels.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

// A program in the transducer's child's place that loads any model and answers every pass with
// `answer`, or, given no answer, runs the shell's `after` once it has said it is ready.
QString childProgram(const QTemporaryDir& dir, const QString& name, const QString& answer,
                     const QString& after = {}) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    if (answer.isEmpty())
        file.write(("#!/bin/sh\necho ready\n" + after + "\n").toUtf8());
    else
        file.write("#!/usr/bin/python3\nimport struct, sys\nprint('ready', flush=True)\n"
                   "while (head := sys.stdin.buffer.read(4)):\n"
                   "    sys.stdin.buffer.read(4 * struct.unpack('=I', head)[0])\n"
                   "    print('" +
                   answer.toUtf8() + "', flush=True)\n");
    file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    return path;
}

// What refused a model as the code that decides it refused it.
Speech::Refusal refusalOf(const std::function<void()>& refuse) {
    try {
        refuse();
    } catch (const Speech::SpeechRecognition::Error& error) {
        return error.refusal();
    }
    ADD_FAILURE() << "the model was not refused";
    return {};
}

// Every kind of refusal, as the code that decides it gives it: what the log keeps (the engine's
// words), and what the model status says of it in plain words.
TEST(ModelRefusalWords, EachRealRefusalReadsInPlainWordsOfItsKind) {
    namespace Linux = Speech::Linux;
    using Kind = Speech::RefusalKind;
    QTemporaryDir dir;
    const QString folder = dir.filePath("parakeet");
    const auto loaded = [&](const QStringList& options, const char* damage = nullptr) {
        return [&, options, damage] {
            QDir(folder).removeRecursively();
            makeModel(folder, options);
            for (const auto& known : damages())
                if (damage && QString(known.what) == damage)
                    known.apply(folder);
            Linux::SherpaTransducer::loadModels(folder);
        };
    };
    const auto triedBy = [&](const QString& program) {
        return [&, program] {
            makeModel(folder);
            Linux::ModelProcess process(folder, program);
        };
    };
    struct Case {
        const char* what;
        std::function<void()> refuse;
        Kind kind;
        QString logged; // how the engine's words begin
        QString plain;
    };
    const Case cases[]{
        {"a vocabulary line too many", loaded({}, "tokens.txt with one line too many"),
         Kind::mismatched, "tokens.txt does not match the encoder's vocabulary",
         "its files don't fit together as one model"},
        {"an encoder cut short", loaded({}, "truncated encoder"), Kind::damaged,
         "encoder.int8.onnx is not a complete model file", "some of its files are damaged"},
        {"an empty joiner",
         [&] {
             makeModel(folder);
             QFile(folder + "/joiner.int8.onnx").resize(0);
             Linux::SherpaTransducer::loadModels(folder);
         },
         Kind::missing, "missing model file", "some of its files are missing or damaged"},
        {"an operator set the runtime does not know",
         loaded({}, "an encoder of an operator set the runtime does not know"), Kind::engine,
         "sherpa-onnx could not load it: ", "the speech engine couldn't run it"},
        {"a first pass of 16 GB", loaded({}, "a decoder whose OneHot depth has a byte flipped"),
         Kind::memory, "it needed more memory than a speech model takes",
         "it needed far more memory than a speech model should"},
        {"NaN scores", loaded({"--weights", "nan"}), Kind::meaningless,
         "its scores over 4.8 s of speech are not finite numbers",
         "it gave meaningless scores when tried"},
        {"words no speech carries", loaded({"--flood"}), Kind::overlong,
         "its answer over 4.8 s of speech holds ", "it heard far more words than were spoken"},
        {"one word over and over", loaded({"--repeat"}), Kind::repeating,
         "its answer over 4.8 s of speech holds \"hello\" ", "it heard one word over and over"},
        {"nothing heard", triedBy(childProgram(dir, "deaf", R"({"text": ""})")), Kind::deaf,
         "it heard none of the words of 4.8 s of speech",
         "it heard none of the words of a test recording"},
        {"marks of unknown words",
         triedBy(childProgram(dir, "unknown",
                              R"({"text": "<unk><unk>", "tokens": ["<unk>", "<unk>"]})")),
         Kind::unknownMarks, "its answer over 4.8 s of speech holds 2 marks of unknown words",
         "it gave marks for unknown words instead of words"},
        {"a crash", triedBy(childProgram(dir, "crash", {}, "kill -SEGV $$")), Kind::crashed,
         "its trial pass over 4.8 s of speech was ended by signal 11", "it crashed when tried"},
        {"a pass past its time",
         [] {
             Linux::BoundedChild::Child child("/bin/sh", {"-c", "exec sleep 60"}, 1 << 30);
             const auto outcome = child.end(QDeadlineTimer(50));
             throw Speech::SpeechRecognition::UnusableModel(
                 Linux::ModelTrial::reasonFor(outcome, "its pass over 3.0 s of speech",
                                              Linux::ModelProcess::passLimit(3 * 16000)));
         },
         Kind::slow, "its pass over 3.0 s of speech took longer than ",
         "it took far too long when tried"},
    };
    std::set<Kind> kinds;
    for (const auto& c : cases) {
        const auto refusal = refusalOf(c.refuse);
        EXPECT_EQ(refusal.kind, c.kind) << c.what << ": " << refusal.reason.toStdString();
        EXPECT_TRUE(refusal.reason.startsWith(c.logged))
            << c.what << ": " << refusal.reason.toStdString();
        ModelDownload status;
        status.refuseTransducer(refusal);
        EXPECT_EQ(ModelStatusView::refusalLine(status),
                  "The larger speech model couldn't be used: " + c.plain + ".")
            << c.what;
        kinds.insert(refusal.kind);
    }
    EXPECT_EQ(kinds.size(), std::size(cases)) << "a kind of refusal is left out";
}

// What only a dictation shows refuses a model once it comes again, and reads in plain words: an
// answer without words for speech, twice, as a failure on a dictation; a process ended from
// outside three times in a row (by another program, or as the computer ran out of memory) as no
// fault of the model, whose files stay and which is tried again, never as a crash.
TEST(ModelRefusalWords, WhatOnlyADictationShowsReadsInPlainWordsOnceItComesAgain) {
    using Kind = Speech::RefusalKind;
    struct Case {
        Speech::Refusal refusal;
        int times;
        QString line;
    };
    const QString kept = ". Its files are kept, and it is tried again when Tavrin next starts or "
                         "at Try Again.";
    const Case cases[]{
        {{Kind::wordless, "it heard no words in 12.4 s of speech, 11.2 s of it voiced"},
         2,
         "The larger speech model failed on a dictation: twice it heard no words in what was "
         "said."},
        {{Kind::endedFromOutside,
          "its pass over 12.4 s of speech was ended from outside by signal 9 (Killed)"},
         ModelDownload::outsideEndsAllowed,
         "The larger speech model stopped for now: another program ended it again and again" +
             kept},
        {{Kind::endedOutOfMemory, "its pass over 12.4 s of speech was ended by signal 9 (Killed) "
                                  "as this computer ran out of memory"},
         ModelDownload::outsideEndsAllowed,
         "The larger speech model stopped for now: this computer ran out of memory again and "
         "again while it ran" +
             kept},
    };
    for (const auto& c : cases) {
        ModelDownload status;
        for (int time = 1; time < c.times; ++time)
            status.transducerFaltered(c.refusal, ModelDownload::Fault::dictation);
        EXPECT_FALSE(status.transducerRefused()) << c.refusal.reason.toStdString();
        status.transducerFaltered(c.refusal, ModelDownload::Fault::dictation);
        ASSERT_TRUE(status.transducerRefused()) << c.refusal.reason.toStdString();
        const QString meanwhile =
            status.hasUsableModel() ? " Dictation goes on with pocketsphinx meanwhile." : "";
        EXPECT_EQ(ModelStatusView::refusalLine(status), c.line + meanwhile);
    }
}

// A transducer put in by hand and refused, its files set aside: from the next start on, before
// any dictation, the status read from the store says why, where the files went and what Try
// Again does without them, and Show Folder opens that folder.
TEST(ModelStatusOfASetAsideCopy, SaysFromTheStartWhereTheFilesWentAndWhatTryingAgainDoes) {
    install<Runtime::RealScheduler>(Runtime::setScheduler);
    install<Platform::Sim::SimWorkspace>(Platform::setWorkspace);
    Speech::setSpeechModels(std::make_unique<Speech::Linux::LinuxSpeechModels>());
    const auto kind = Speech::ModelKind::transducer;
    const QString folder = Speech::defaultModelFolder(kind);
    const QString aside = Speech::defaultModelsFolder() + "/.parakeet-tdt-0.6b-v2-int8.damaged";
    makeModel(folder);
    Speech::speechModels().setAside(kind, folder);
    ModelDownload(nullptr).refuseTransducer(
        {Speech::RefusalKind::mismatched, "tokens.txt does not match the encoder's vocabulary"});

    ModelDownload restarted;
    EXPECT_TRUE(restarted.refusalStands());
    EXPECT_EQ(restarted.refusedCopyMovedTo(), aside);
    ModelStatusView view(restarted, true);
    QStringList texts;
    for (auto* label : view.findChildren<QLabel*>())
        texts << label->text();
    const QString home = QDir::homePath();
    const QString shown = "~" + aside.mid(home.size());
    const QString meanwhile =
        restarted.hasUsableModel() ? " Dictation goes on with pocketsphinx meanwhile." : "";
    EXPECT_TRUE(texts.contains("The larger speech model couldn't be used: its files don't fit "
                               "together as one model. Its files were moved to " +
                               shown + "." + meanwhile +
                               " Try Again uses the model's files put in ~" +
                               folder.mid(home.size()) + ", or downloads it again (about 630 MB)."))
        << texts.join(" | ").toStdString();
    QStringList titles;
    for (auto* button : view.findChildren<QPushButton*>())
        titles << button->text();
    EXPECT_EQ(titles, (QStringList{"Show Folder", "Try Again"}));

    OpenedUrls opened({"file"});
    view.findChildren<QPushButton*>().first()->click();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(aside)});

    // The user's own files put back are a new copy, tried afresh.
    makeModel(folder);
    EXPECT_FALSE(ModelDownload().refusalStands());
    QDir(folder).removeRecursively();
    QDir(aside).removeRecursively();
    Speech::setSpeechModels(nullptr);
    Platform::setWorkspace(nullptr);
    Runtime::setScheduler(nullptr);
}

} // namespace
