// Built with the tools' own manifest (the same resource line as their .rc):
// prints the code pages the process got and opens a file by a narrow UTF-8
// name, as the C run time's narrow calls take names in the ANSI code page.
// The test passes when the ANSI code page is UTF-8 and the file made by
// its narrow name is found again by its wide name.
#include <cstdio>

#include <windows.h>

int main()
{
    std::printf("ANSI code page %u, console code page %u\n", GetACP(), GetOEMCP());
    const char* narrow = "J\xc3\xbcrgen-\xc3\x9c" "bung.txt";
    std::FILE* f = std::fopen(narrow, "wb");
    if (!f) return 1;
    std::fclose(f);
    const DWORD attributes = GetFileAttributesW(L"J\u00fcrgen-\u00dcbung.txt");
    DeleteFileW(L"J\u00fcrgen-\u00dcbung.txt");
    std::printf("the narrow UTF-8 name is %s\n",
                attributes != INVALID_FILE_ATTRIBUTES ? "the wide name" : "another name");
    return 0;
}
