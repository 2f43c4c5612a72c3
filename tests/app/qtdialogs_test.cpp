#include "qtdialogs.h"

#include <gtest/gtest.h>

namespace velmora {

TEST(QtDialogs, FiltersBecomeQtsFormAndMatchEitherCase)
{
    const struct {
        const char *program;
        const char *qt;
    } cases[] = {
        {"Visio Files (*.vs*)", "Visio Files (*.[vV][sS]*)"},
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*|",
         "Text Files (*.txt) (*.[tT][xX][tT]);;All Files (*.*) (*.*)"},
        {"Drawings|*.vsd;*.vsdx|", "Drawings (*.[vV][sS][dD] *.[vV][sS][dD][xX])"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtDialogs::qtFilter(c.program), c.qt) << c.program;
}

TEST(QtDialogs, LineBreaksOfBothKindsAreShown)
{
    EXPECT_EQ(QtDialogs::displayText("a\r\nb\r\rc"), "a\nb\n\nc");
}

}  // namespace velmora
