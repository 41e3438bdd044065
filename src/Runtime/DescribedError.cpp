/*
 * Rethrows the held exception, since its type can only be learnt by catching it; the pointer must
 * not be null.
 */
#include "Runtime/DescribedError.h"

QString describedFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return QString::fromUtf8(thrown.what());
    } catch (...) {
        return "unknown error";
    }
}
