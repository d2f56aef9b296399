# Writes the bash completion of kt7200 from the tool's own help, so that it completes
# exactly the commands and options the tool has. Run with cmake -P:
#   -DPROGRAM=<kt7200> -DTEMPLATE=<kt7200.bash-completion.in> -DOUTPUT=<kt7200>
#
# From "kt7200 --help": the global options ("  --name [ARG]  text") and, after the
# "commands" line, one command a line ("  name ..."); from "kt7200 NAME --help" the
# options of that command, in the same form.

function(help_of out)
    execute_process(COMMAND ${PROGRAM} ${ARGN} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${status})")
    endif()
    set(${out} "${help}" PARENT_SCOPE)
endfunction()

# The options of a help text, and among them those that take a value.
function(options_of help names_out valued_out)
    string(REGEX MATCHALL "\n  --[a-z0-9-]+( [A-Z])?" found "${help}")
    set(names "")
    set(valued "")
    foreach(entry IN LISTS found)
        string(REGEX MATCH "--[a-z0-9-]+" name "${entry}")
        list(APPEND names ${name})
        if(entry MATCHES " [A-Z]$")
            list(APPEND valued ${name})
        endif()
    endforeach()
    set(${names_out} "${names}" PARENT_SCOPE)
    set(${valued_out} "${valued}" PARENT_SCOPE)
endfunction()

help_of(help)
string(FIND "${help}" "\ncommands" at)
if(at EQUAL -1)
    message(FATAL_ERROR "no commands in the help of ${PROGRAM}")
endif()
string(SUBSTRING "${help}" 0 ${at} global_help)
string(SUBSTRING "${help}" ${at} -1 command_help)
options_of("${global_help}" global valued)
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" found "${command_help}")

set(commands "")
set(COMMAND_OPTIONS "")
foreach(entry IN LISTS found)
    string(STRIP "${entry}" command)
    list(APPEND commands ${command})
    help_of(own ${command})
    options_of("${own}" names own_valued)
    list(APPEND valued ${own_valued})
    if(names)
        list(JOIN names " " names)
        string(APPEND COMMAND_OPTIONS "    ${command}) echo \"${names}\" ;;\n")
    endif()
endforeach()
if(NOT commands)
    message(FATAL_ERROR "no commands in the help of ${PROGRAM}")
endif()
list(REMOVE_DUPLICATES valued)
list(REMOVE_ITEM valued --port --free-port)

list(JOIN commands " " COMMANDS)
list(JOIN commands " | " COMMAND_PATTERN)
list(JOIN global " " GLOBAL_OPTIONS)
list(JOIN valued " | " VALUE_OPTIONS)
string(STRIP "${COMMAND_OPTIONS}" COMMAND_OPTIONS)
set(COMMAND_OPTIONS "    ${COMMAND_OPTIONS}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
