/*
 * Rethrows the exception being handled to sort it by type, writes its message behind the common
 * prefix, and turns it into an exit code.
 */
#include "Failures.h"

#include <exception>
#include <iostream>

namespace cs2host {

void writeReport(std::ostream& err, const kez::lang::AssertionReport& report) {
    err << "  component  " << report.component << "\n  file       " << report.file << "\n  line       " << report.line
        << "\n  operation  " << report.function << "\n  message    " << report.message << '\n';
}

ExitCode reportCurrentException(std::ostream& err) {
    try {
        // A bare throw with no exception being handled ends the program through std::terminate.
        throw;
    } catch (const HostError& failure) {
        // Handlers are tried top down, so a type derived from std::exception must stay above that
        // handler to keep its own output.
        err << kMessagePrefix << failure.what() << '\n';
        return failure.code();
    } catch (const kez::lang::AssertionFailure& failure) {
        err << kMessagePrefix << "the plug-in reported a failure:\n";
        writeReport(err, failure.report());
    } catch (const std::exception& failure) {
        err << kMessagePrefix << failure.what() << '\n';
    } catch (int raised) {
        err << kMessagePrefix << "the plug-in raised the int " << raised << " after its report above\n";
    } catch (...) {
        err << kMessagePrefix << "the plug-in raised an exception of unknown type\n";
    }
    // Reached from every handler except HostError's, which has already returned its own code.
    return Failure;
}

void writeStoreNotice(const std::string& line) { std::cerr << kMessagePrefix << line << std::endl; }

}  // namespace cs2host
