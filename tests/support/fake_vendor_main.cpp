// fake-vendor: the fake vendor services as a program, for end-to-end tests.
//
//   fake-vendor [--port N] [--pki DIR] [--script LINE]...
//
// Prints, one per line: "port N", "ca PATH", "base_url URL", "manifest_url URL", then "ready".
// Afterwards every line on the standard input is a scripting command (see FakeVendor::apply),
// answered with "ok" or "error"; "held" is answered with "held N", the connections that a silent
// mode holds open now (FakeVendor::held); "quit" ends the program, as do SIGINT and SIGTERM. The
// end of the standard input does not end it.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "fake_vendor.hpp"

int main(int argc, char** argv) {
  std::uint16_t port = 0;
  std::string pki_dir = KV_TEST_PKI_DIR;
  std::vector<std::string> script;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) port = static_cast<std::uint16_t>(std::stoi(argv[++i]));
    else if (a == "--pki" && i + 1 < argc) pki_dir = argv[++i];
    else if (a == "--script" && i + 1 < argc) script.emplace_back(argv[++i]);
    else {
      std::cerr << "usage: fake-vendor [--port N] [--pki DIR] [--script LINE]...\n";
      return 2;
    }
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  try {
    const kvtest::Pki pki = kvtest::make_pki(pki_dir);
    kvtest::FakeVendor vendor(pki, port);
    for (const auto& line : script)
      if (!vendor.apply(line)) {
        std::cerr << "unknown script line: " << line << "\n";
        return 2;
      }
    std::cout << "port " << vendor.port() << "\nca " << pki.ca_file.string() << "\nbase_url " << vendor.base_url()
              << "\nmanifest_url " << vendor.manifest_url() << "\nready" << std::endl;
    std::thread([&vendor] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        if (line == "held") {
          std::cout << "held " << vendor.held() << std::endl;
          continue;
        }
        std::cout << (vendor.apply(line) ? "ok" : "error") << std::endl;
      }
      if (std::cin) ::kill(::getpid(), SIGTERM);
    }).detach();
    int sig = 0;
    sigwait(&stop, &sig);
  } catch (const std::exception& e) {
    std::cerr << "fake-vendor: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
