// kt7200-sim: the virtual controller on two pseudo-terminals, until interrupted.

#include "serial/virtual_ports.h"
#include "sim_arguments.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Looked for before parsing, so either option works at any position, even beside arguments
    // that would be rejected.
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << kt::sim::kSimUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "kt7200-sim " << KT_VERSION << "\n";
            return 0;
        }
    }
    kt::sim::SimArguments parsed;
    std::string error;
    // A bad command line exits with 2, failures while running with 1.
    if (!kt::sim::ParseSimArguments(args, parsed, error)) {
        std::cerr << "kt7200-sim: " << error << "\n" << kt::sim::kSimUsage;
        return 2;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGUSR1);                  // an edge on the KT7207 board's input 1
    sigaddset(&signals, SIGUSR2);                  // ... input 2
    // A new thread inherits this mask. One started earlier could be picked for SIGUSR1, whose
    // default action ends the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // before the server's thread starts

    try {
        kt::sim::SimServer server(parsed.options, parsed.faults, parsed.bus);
        // Lets port discovery in other programs list the two ports as one converter.
        kt::serial::VirtualControllerRegistration registration(server.commandPortPath(),
                                                               server.freeRunPortPath());
        // endl flushes, so a program reading the paths through a pipe gets them at once.
        std::cout << server.commandPortPath() << "\n" << server.freeRunPortPath() << std::endl;
        if (!parsed.portsFile.empty()) {
            // Written under another name and then renamed, so a reader waiting for the file does
            // not find it half written; the inner block closes the stream before the rename.
            std::string temporary = parsed.portsFile + ".tmp";
            {
                std::ofstream file(temporary, std::ios::trunc);
                file << server.commandPortPath() << "\n" << server.freeRunPortPath() << "\n";
                if (!file) {
                    std::cerr << "kt7200-sim: cannot write " << parsed.portsFile << "\n";
                    return 1;
                }
            }
            if (std::rename(temporary.c_str(), parsed.portsFile.c_str()) != 0) {
                std::cerr << "kt7200-sim: cannot write " << parsed.portsFile << "\n";
                return 1;
            }
        }
        // The main thread sleeps here while the server works. The two user signals toggle an
        // input; another of the set ends the loop, and leaving the block destroys the registration
        // before the server.
        for (int received = 0; sigwait(&signals, &received) == 0;) {
            if (received != SIGUSR1 && received != SIGUSR2) break;
            server.firmware().ToggleDigitalInput(received == SIGUSR1 ? 0 : 1);
        }
    } catch (const std::exception& failure) {
        std::cerr << "kt7200-sim: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
