// A library that loads but has no JLI_Launch.
extern "C" int not_jli_launch() {
    return 0;
}
