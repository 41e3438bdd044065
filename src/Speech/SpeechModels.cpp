/*
 * Holds what does not depend on the store in use: the folder names and files of each kind of
 * model, the wording of failures and phases, and the slot through which the program reaches its
 * store. Default paths are built in steps, from the data folder to the models folder to the kind's
 * own folder.
 */
#include "Speech/SpeechModels.h"

#include "Runtime/Backend.h"
#include "Runtime/Paths.h"

namespace Speech {

// Kinds that are not transfer failures leave the switch for the general sentence at the end. They
// are listed instead of caught by a default, so a compiler that warns about unhandled enum values
// points out a newly added kind.
QString transferDescription(ModelFailure kind) {
    switch (kind) {
    case ModelFailure::noConnection:
        return "The Internet connection appears to be offline.";
    case ModelFailure::connectionLost:
        return "The network connection was lost.";
    case ModelFailure::hostNotFound:
        return "A server with the specified hostname could not be found.";
    case ModelFailure::cannotConnect:
        return "Could not connect to the server.";
    case ModelFailure::timedOut:
        return "The request timed out.";
    case ModelFailure::tlsFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case ModelFailure::untrustedCertificate:
        return "The certificate for this server is invalid.";
    case ModelFailure::badResponse:
        return "The server returned an invalid response.";
    case ModelFailure::notHttps:
        return "The resource could not be loaded because a secure connection is required.";
    case ModelFailure::damagedFile:
    case ModelFailure::badManifest:
    case ModelFailure::cannotWrite:
    case ModelFailure::notEnoughSpace:
        break;
    }
    return "The speech model store failed.";
}

// Rethrows the stored exception to sort it by type. `error` must not be null, which
// std::rethrow_exception does not allow. The clauses are tried in order, so the store's own error
// stays ahead of the general one to keep its own wording.
QString localizedDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ModelStoreError& storeError) {
        return storeError.localizedDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return "unknown error";
    }
}

QString defaultModelsFolder() {
    return Runtime::Paths::dataFolder() + "/models";
}

// The name is part of the default path on disk, so changing one makes that path miss the models
// already kept under the old name.
QString modelFolderName(ModelKind kind) {
    switch (kind) {
    case ModelKind::transcriber:
        return "en-us-v2";
    case ModelKind::keywordSpotter:
        return "kws-110m";
    case ModelKind::transducer:
        return "parakeet-tdt-0.6b-v2-int8";
    case ModelKind::streamingTransducer:
        return "streaming-zipformer-en-2023-06-26";
    }
    return {};
}

// For the keyword spotter this gives the data folder followed by "/models/kws-110m".
QString defaultModelFolder(ModelKind kind) {
    return defaultModelsFolder() + "/" + modelFolderName(kind);
}

// The lists are built once and live until the program ends, so the returned reference stays valid
// and callers need not copy it.
const QStringList& modelFiles(ModelKind kind) {
    // The acoustic model as the distribution lays it out, and the dictionary; the recogniser
    // also needs the language model, the keyword spotter does not.
    static const QStringList acoustic{"en-us/README",
                                      "en-us/feat.params",
                                      "en-us/mdef",
                                      "en-us/means",
                                      "en-us/noisedict",
                                      "en-us/sendump",
                                      "en-us/transition_matrices",
                                      "en-us/variances",
                                      "cmudict-en-us.dict"};
    // Built from `acoustic`, so it must stand after it: nine files and the language model make
    // ten.
    static const QStringList transcriber = acoustic + QStringList{"en-us.lm.bin"};
    static const QStringList transducer{"encoder.int8.onnx", "decoder.int8.onnx",
                                        "joiner.int8.onnx", "tokens.txt"};
    // The hub's own names: the variant with 16-frame chunks and 128 frames of left context.
    static const QStringList streaming{"encoder-epoch-99-avg-1-chunk-16-left-128.int8.onnx",
                                       "decoder-epoch-99-avg-1-chunk-16-left-128.int8.onnx",
                                       "joiner-epoch-99-avg-1-chunk-16-left-128.int8.onnx",
                                       "tokens.txt"};
    switch (kind) {
    case ModelKind::transcriber:
        return transcriber;
    case ModelKind::keywordSpotter:
        return acoustic;
    case ModelKind::transducer:
        return transducer;
    case ModelKind::streamingTransducer:
        return streaming;
    }
    return acoustic;
}

bool fromHub(ModelKind kind) {
    return kind == ModelKind::transducer || kind == ModelKind::streamingTransducer;
}

QString phaseDescription(SpeechModels::Phase phase) {
    switch (phase) {
    case SpeechModels::Phase::downloading:
        return "downloading";
    case SpeechModels::Phase::compiling:
        return "compiling";
    case SpeechModels::Phase::listing:
        return "listing";
    }
    return {};
}

namespace {
// A static inside the function is built at the first call, so code that runs while the program
// starts can use the slot whatever order the files are initialised in.
Runtime::ServiceSlot<SpeechModels>& slot() {
    static Runtime::ServiceSlot<SpeechModels> instance;
    return instance;
}

// The constant is there for its initialiser, which makes this call during static initialisation
// without anyone having to ask for it.
const bool needed = Runtime::needService<SpeechModels>("SpeechModels");
} // namespace

SpeechModels& speechModels() {
    return slot().get();
}

// Ownership of the replacement passes to the slot, and later calls of `speechModels` go through
// that same slot.
void setSpeechModels(std::unique_ptr<SpeechModels> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Speech
