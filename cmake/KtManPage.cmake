# Writes a program's manual page from its own --help, so that the page lists exactly the
# options and commands the program has. Run with cmake -P:
#   -DPROGRAM=<the program> -DTEMPLATE=<page.1.in> -DOUTPUT=<page.1.gz> -DVERSION=<x.y.z>
#
# The help has three blocks: the "usage:" lines, the options ("  --name ARG  text", a
# continuation indented deeper) and, after "commands:", one "  usage  text" line each.
# The first run of two spaces after the usage separates it from its text.

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()

# Plain text to roff: backslashes and hyphens escaped, no line starting with a control
# character.
function(roff_text out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    if(text MATCHES "^[.']")
        set(text "\\&${text}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# "  usage  text" -> .TP paragraph with the usage in bold.
function(roff_entry out line)
    string(REGEX REPLACE "^ +" "" line "${line}")
    string(FIND "${line}" "  " gap)
    if(gap EQUAL -1)
        message(FATAL_ERROR "no text after '${line}' in the help of ${PROGRAM}")
    endif()
    string(SUBSTRING "${line}" 0 ${gap} usage)
    string(SUBSTRING "${line}" ${gap} -1 text)
    string(STRIP "${text}" text)
    roff_text(usage "${usage}")
    roff_text(text "${text}")
    set(${out} ".TP\n\\fB${usage}\\fR\n${text}" PARENT_SCOPE)
endfunction()

# Line by line without CMake lists: the help's semicolons and brackets must stay text.
set(block usage)
set(synopsis "")
set(OPTIONS "")
set(COMMANDS "")
string(APPEND help "\n")
while(NOT help STREQUAL "")
    string(FIND "${help}" "\n" end)
    string(SUBSTRING "${help}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${help}" ${end} -1 help)
    if(line STREQUAL "")
        if(block STREQUAL usage)
            set(block options)
        endif()
    elseif(line STREQUAL "commands:")
        set(block commands)
    elseif(block STREQUAL usage)
        string(REGEX REPLACE "^usage: +" "" line "${line}")
        string(STRIP "${line}" line)
        string(APPEND synopsis " ${line}")
    elseif(block STREQUAL options AND line MATCHES "^  -")
        roff_entry(entry "${line}")
        string(APPEND OPTIONS "${entry}\n")
    elseif(block STREQUAL options)
        # The continuation of the option above.
        string(STRIP "${line}" line)
        roff_text(line "${line}")
        string(LENGTH "${OPTIONS}" length)
        math(EXPR length "${length} - 1")
        string(SUBSTRING "${OPTIONS}" 0 ${length} OPTIONS)
        string(APPEND OPTIONS " ${line}\n")
    else()
        roff_entry(entry "${line}")
        string(APPEND COMMANDS "${entry}\n")
    endif()
endwhile()

if(COMMANDS STREQUAL "")
    message(FATAL_ERROR "no commands in the help of ${PROGRAM}")
endif()
string(STRIP "${synopsis}" synopsis)
roff_text(SYNOPSIS "${synopsis}")
string(FIND "${SYNOPSIS}" " " gap)
string(SUBSTRING "${SYNOPSIS}" 0 ${gap} name)
string(SUBSTRING "${SYNOPSIS}" ${gap} -1 arguments)
set(SYNOPSIS "\\fB${name}\\fR${arguments}")
string(STRIP "${OPTIONS}" OPTIONS)
string(STRIP "${COMMANDS}" COMMANDS)

string(REGEX REPLACE "[.]gz$" "" plain "${OUTPUT}")
configure_file("${TEMPLATE}" "${plain}" @ONLY)

# Debian keeps manual pages compressed at the highest level, without name or time stamp.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9n -c "${plain}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${plain} failed")
endif()
