/* Takes no arguments, keeps no state and just returns 0. */
int verfix_dummy(void)
{
    return 0;
}
