/*
 * Checks the kind, the text form and the UTF-8 bytes of the errors, holding each one as an
 * exception_ptr so that one table can mix qm errors with a standard exception.
 */
#include "qm/errors.h"

#include <gtest/gtest.h>

namespace {

struct KindCase {
    std::exception_ptr error;
    bool programming;
    QString text;
};

TEST(Errors, kindsAndTextForms)
{
    // The last row is no qm error: its text is what() alone, without a kind in front, and it does
    // not count as a programming error.
    const std::vector<KindCase> cases = {
        {std::make_exception_ptr(qm::StateError("not initialised")), true, "StateError: not initialised"},
        {std::make_exception_ptr(qm::ArgumentError("max must be positive")), true, "ArgumentError: max must be positive"},
        {std::make_exception_ptr(qm::TypeError("expected an object")), true, "TypeError: expected an object"},
        {std::make_exception_ptr(qm::DecodeError("field \"id\" is missing")), false, "DecodeError: field \"id\" is missing"},
        {std::make_exception_ptr(qm::ContentError("deck see has 3 cards")), false, "ContentError: deck see has 3 cards"},
        {std::make_exception_ptr(qm::IoError("disk full")), false, "IoError: disk full"},
        {std::make_exception_ptr(std::runtime_error("boom")), false, "boom"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qm::isProgrammingError(c.error), c.programming) << c.text.toStdString();
        EXPECT_EQ(qm::errorText(c.error), c.text);
    }
    EXPECT_FALSE(qm::isProgrammingError(nullptr));
}

TEST(Errors, whatIsTheTextInUtf8)
{
    const qm::IoError error(QString::fromUtf8("บันทึกไม่ได้"));
    EXPECT_STREQ(error.what(), "IoError: บันทึกไม่ได้");
}

} // namespace
