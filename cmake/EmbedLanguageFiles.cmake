# Writes OUTPUT, a C++ file holding the bytes of each language table named in FILES ('|'-separated), so the
# program carries its texts inside it. Run with cmake -P at build time.
if(NOT OUTPUT)
    message(FATAL_ERROR "EmbedLanguageFiles: OUTPUT is not set")
endif()
string(REPLACE "|" ";" files "${FILES}")

set(entries "")
set(arrays "")
set(index 0)
foreach(file IN LISTS files)
    if(NOT EXISTS "${file}")
        continue()
    endif()
    get_filename_component(name "${file}" NAME_WE)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    # Every byte as an escape: the texts hold quotes, backslashes and UTF-8.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
    string(APPEND arrays "constexpr char kFile${index}[] =\n    \"${escaped}\";\n")
    string(APPEND entries "    {\"${name}\", std::string_view(kFile${index}, ${size})},\n")
    math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
    set(body "    return {};\n")
else()
    set(body "    static constexpr EmbeddedLanguageFile kFiles[] = {\n${entries}    };\n    return kFiles;\n")
endif()

set(content "// Generated at build time from data/lang/*.txt.\n#include \"core/language_files.h\"\n\nnamespace core {\n\nnamespace {\n${arrays}} // namespace\n\nstd::span<const EmbeddedLanguageFile> EmbeddedLanguageFiles()\n{\n${body}}\n\n} // namespace core\n")

file(WRITE "${OUTPUT}" "${content}")
