#pragma once

#include "Runtime/Task.h"
#include "Speech/SpeechModels.h"
#include "Speech/SpeechRecognition.h"

#include <QObject>
#include <QString>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>

// Makes sure the speech model is on disk and tells the user interface how far that has got.
// `state` follows the transducer model's download from the hub. Dictation does not wait for it:
// the offline model installed from this machine's own copy serves until the transducer arrives,
// whenever its download fails, and when it is on disk but cannot be loaded. Main thread only;
// every change of `state`, and the offline model's arrival, is announced through
// `stateChanged()`.
class ModelDownload : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Case { downloading, failed, checking, preparing, ready };
        Case kind = Case::checking;
        double fraction = 0; // downloading: 0 to 1
        QString message;     // failed: what to tell the user

        static State downloading(double fraction) { return {Case::downloading, fraction, {}}; }
        static State failed(QString message) { return {Case::failed, 0, std::move(message)}; }
        static State checking() { return {}; }
        static State preparing() { return {Case::preparing, 0, {}}; }
        static State ready() { return {Case::ready, 0, {}}; }

        // Equal when the case and its payload are equal.
        friend bool operator==(const State& a, const State& b) {
            if (a.kind != b.kind)
                return false;
            if (a.kind == Case::downloading)
                return a.fraction == b.fraction;
            return a.kind != Case::failed || a.message == b.message;
        }
    };

    // What `waitUntilReady()` throws when the download failed; the message is the state's.
    class DownloadError : public std::exception {
    public:
        explicit DownloadError(QString message)
            : message(std::move(message)), utf8(this->message.toStdString()) {}
        const char* what() const noexcept override { return utf8.c_str(); }
        QString localizedDescription() const { return message; }
        QString message;

    private:
        std::string utf8;
    };

    // A transfer that reports nothing for this long has stalled and fails as timed out.
    static constexpr double stallSeconds = 30;
    // How often `waitUntilReady()` looks at the state.
    static constexpr double pollSeconds = 0.25;

    explicit ModelDownload(QObject* parent = nullptr);
    ~ModelDownload() override;

    // The one instance of the process, created on first use.
    static ModelDownload& shared();

    const State& state() const { return current; }
    // Writable from outside, so a demonstration can show any state.
    void setState(const State& value);
    // A model download is running.
    bool isDownloading() const { return transfer != nullptr; }
    // A model a dictation can run on is on disk: the offline one or the transducer.
    bool hasUsableModel() const;
    // Why the transducer's download failed, in a few words that follow "isn't here yet: "
    // ("no internet connection"); empty unless `state` is a download failure this instance met
    // itself.
    const QString& missingReason() const { return reason; }

    // The transducer on disk could not be loaded, or failed on a dictation, for `why`: dictation
    // goes on with the offline model, and `state` says so until `tryAgain()`; its download does
    // not start before then. A refusal of the model's own files (all but a file found damaged
    // or missing, which a download mends, and an end from outside, no fault of the files) is
    // noted in the store and stands across starts until those files change.
    enum class Fault { load, dictation };
    void refuseTransducer(const Speech::Refusal& why, Fault fault = Fault::load);
    // The transducer failed one dictation for a reason that refuses it only when it comes
    // again, and that dictation goes to the offline model. Its process ended from outside (a
    // kind `Speech::fromOutside` names) `outsideEndsAllowed` times in a row, with no dictation
    // answered between them, leaves dictation to the offline model until the next start or Try
    // Again, its files kept and nothing noted in the store. A second answer without words, or
    // with far too few, for speech refuses it as `refuseTransducer` does.
    void transducerFaltered(const Speech::Refusal& why, Fault fault);
    // The transducer answered a dictation: ends from outside before it are no longer in a row.
    void transducerAnswered();
    static constexpr int outsideEndsAllowed = 3;
    bool transducerRefused() const { return refusedFor.has_value(); }
    // Whether the transducer is refused, taking up a refusal that stands in the store from an
    // earlier start. Cheap.
    bool refusalStands();
    // Why the transducer was refused: its kind, and the speech engine's words; nothing unless it
    // was.
    const std::optional<Speech::Refusal>& refusal() const { return refusedFor; }
    // When the refused transducer failed: at its load, or on a dictation after it loaded.
    Fault refusalFault() const { return refusedAt; }
    // Whether the refused transducer's files are still in place, so that "Try Again" loads them
    // once more; a copy that was set aside is downloaded afresh instead.
    bool refusedCopyKept() const;
    // The folder the refused transducer's files were moved to, when they were set aside there.
    const std::optional<QString>& refusedCopyMovedTo() const { return movedTo; }
    // Logs why a transducer put in by hand is not dictating when its files are not all there
    // (one missing or empty), once for each reason: every later load would only repeat it.
    void explainIncompleteTransducer();
    // What "Try Again" does: forgets a refused transducer, in the store too, then ensures; a
    // transducer no longer on disk is then downloaded.
    void tryAgain();

    // Finds the model present, or starts its download when none runs; installs the offline
    // model and fetches the keyword spotter's model in the background when they are missing.
    // Safe to call any number of times.
    void ensure();
    // Returns once a model a dictation can run on is on disk; throws DownloadError when neither
    // can be had, and CancellationError when `stop` is triggered.
    Task<void> waitUntilReady(std::stop_token stop = {});

signals:
    void stateChanged();

private:
    struct Transfer;
    static Task<void> run(std::shared_ptr<Transfer> transfer);
    void receive(Transfer& from, Speech::SpeechModels::Progress progress);
    static void armWatchdog(const std::shared_ptr<Transfer>& transfer);
    void finish(std::exception_ptr error);
    void fail(const QString& message, const QString& why);
    void fetchBooster();
    void installOffline();
    QString explain(const std::exception_ptr& error) const;
    QString shortReason(const std::exception_ptr& error) const;

    State current;
    std::shared_ptr<Transfer> transfer;
    bool boosterInFlight = false;
    bool offlineInFlight = false;
    std::optional<QString> offlineFailure; // why the offline model could not be installed
    bool swept = false;
    std::optional<Speech::Refusal> refusedFor;
    Fault refusedAt = Fault::load;
    std::optional<QString> movedTo;
    int outsideEnds = 0;     // in a row
    int wordlessAnswers = 0; // since the start or Try Again
    QString reason;
    QString toldIncomplete; // why the transducer put in by hand is not used, as last logged
};
