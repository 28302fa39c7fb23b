/*
 * Exits 0 when the hover reports Command1, and 1 otherwise.
 */
#include <string>

std::u16string FirstControlEntered();

int main()
{
    return FirstControlEntered() == u"Command1" ? 0 : 1;
}
