#pragma once

#include "Speech/SpeechRecognition.h"

namespace Speech::Linux {

// The vocabulary booster on pocketsphinx's keyphrase spotting over the recogniser's acoustic
// model. Terms become phone ids: the pronouncing dictionary's phones, or for words it lacks,
// flite's CMU lexicon and its letter-to-sound rules. Spotting runs every term over the samples;
// rescoring swaps the heard words under a spotted term for the term when their phones are
// similar enough.
namespace PocketsphinxBooster {

// The model's phones; a phone id is its index.
const QStringList& phones();

// The models of a folder, read once per process and shared by every booster.
std::shared_ptr<SpeechRecognition::KeywordSpotterModels> loadModels(const QString& folder);
// How many times a pronouncing dictionary has been read in this process.
int dictionaryReads();
std::shared_ptr<SpeechRecognition::Tokenizer>
loadTokenizer(std::shared_ptr<SpeechRecognition::KeywordSpotterModels> models);
std::shared_ptr<SpeechRecognition::KeywordSpotter>
makeSpotter(std::shared_ptr<SpeechRecognition::KeywordSpotterModels> models);
std::shared_ptr<SpeechRecognition::Rescorer>
makeRescorer(std::shared_ptr<SpeechRecognition::KeywordSpotter> spotter,
             const SpeechRecognition::VocabularyContext& context);

} // namespace PocketsphinxBooster

} // namespace Speech::Linux
