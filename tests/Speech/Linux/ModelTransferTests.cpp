#include "Speech/Linux/ModelTransfer.h"

#include <QByteArray>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <tuple>

namespace {

TEST(ModelRepositoryErrorTest, NetworkErrorsSayWhatWentWrong) {
    using E = QNetworkReply::NetworkError;
    using F = Speech::ModelFailure;
    const std::tuple<E, bool, F> cases[]{
        {E::HostNotFoundError, false, F::hostNotFound},
        {E::ConnectionRefusedError, false, F::cannotConnect},
        {E::RemoteHostClosedError, false, F::connectionLost},
        {E::TimeoutError, false, F::timedOut},
        {E::SslHandshakeFailedError, false, F::tlsFailed},
        {E::SslHandshakeFailedError, true, F::untrustedCertificate},
        {E::TemporaryNetworkFailureError, false, F::noConnection},
        {E::NetworkSessionFailedError, false, F::noConnection},
        {E::UnknownNetworkError, false, F::noConnection},
        {E::ContentNotFoundError, false, F::badResponse},
        {E::InternalServerError, false, F::badResponse},
    };
    for (const auto& [error, certificate, failure] : cases)
        EXPECT_EQ(Speech::Linux::transferFailure(error, certificate), failure) << error;
}

// A resumed download starts writing where the server's Content-Range says; a header in any
// other form than HTTP's own is unreadable: its blanks and digits are ASCII ones (not a Latin-1
// no-break space) and nothing follows the total (not a next-line control).
TEST(ModelRepositoryErrorTest, ContentRangeIsReadOnlyInItsOwnForm) {
    const std::pair<QByteArray, qint64> cases[]{
        {"bytes 500-999/1000", 500}, {" bytes\t7-9/*\r\n", 7},       {"bytes 500-999", -1},
        {"items 500-999/1000", -1},  {"bytes\xA0 500-999/1000", -1}, {"bytes 500-999/1000\x85", -1},
    };
    for (const auto& [header, first] : cases)
        EXPECT_EQ(Speech::Linux::rangeStart(header), first) << header.toStdString();
}

} // namespace
