#include "Speech/Linux/ModelTransfer.h"

#include <QByteArray>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <tuple>

namespace {

TEST(ModelRepositoryErrorTest, NetworkErrorsBecomeUrlLoadingCodes) {
    using E = QNetworkReply::NetworkError;
    const std::tuple<E, bool, int> cases[]{
        {E::HostNotFoundError, false, -1003},
        {E::ConnectionRefusedError, false, -1004},
        {E::RemoteHostClosedError, false, -1005},
        {E::TimeoutError, false, -1001},
        {E::SslHandshakeFailedError, false, -1200},
        {E::SslHandshakeFailedError, true, -1202},
        {E::TemporaryNetworkFailureError, false, -1009},
        {E::NetworkSessionFailedError, false, -1009},
        {E::UnknownNetworkError, false, -1009},
        {E::ContentNotFoundError, false, -1011},
        {E::InternalServerError, false, -1011},
    };
    for (const auto& [error, certificate, code] : cases)
        EXPECT_EQ(Platform::Linux::urlErrorCode(error, certificate), code) << error;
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
        EXPECT_EQ(Platform::Linux::rangeStart(header), first) << header.toStdString();
}

} // namespace
