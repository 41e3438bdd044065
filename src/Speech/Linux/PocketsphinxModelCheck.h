#pragma once

#include <QString>

namespace Speech::Linux {

// Pocketsphinx trusts the sizes written inside its binary model files: a cut or overwritten
// file makes it read past the end and crash, or end the process. These checks read each binary
// file's header and refuse a file shorter than its header says it is, before pocketsphinx
// sees it.
namespace PocketsphinxModelCheck {

// Checks the acoustic model in `folder` (mdef, means, variances, transition_matrices,
// sendump); throws SpeechRecognition::Error naming the damaged file.
void checkAcousticModel(const QString& folder);

} // namespace PocketsphinxModelCheck

} // namespace Speech::Linux
