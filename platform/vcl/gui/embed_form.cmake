# cmake -DIN=<name.form> -DOUT=<header> -DNAME=<identifier> -P embed_form.cmake
# Writes the file's bytes as `inline constexpr std::string_view NAME`.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
# 32 bytes (128 characters of escapes) per line.
string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){32})" "\\1\"\n    \"" escaped "${escaped}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#pragma once\n#include <string_view>\n\n"
                  "inline constexpr std::string_view ${NAME}{\n    \"${escaped}\", ${size}};\n")
