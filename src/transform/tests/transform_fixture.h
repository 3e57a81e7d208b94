// Shared helpers of the agent's tests: a context with the default settings, a definition
// loaded from text, pages of lines and the text the scripts wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runtime/expr.h"
#include "transform/context.h"
#include "transform/definition.h"
#include "transform/engine.h"
#include "transform/output.h"
#include "transform/reader.h"

namespace transtest {

// A stream over a text (fmemopen), closed with the holder.
class TextStream {
 public:
  explicit TextStream(const std::string& text) : text_(text) {
    file_ = fmemopen(text_.empty() ? nullptr : text_.data(), text_.size(), "r");
    if (text_.empty()) file_ = std::tmpfile();
  }
  ~TextStream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::string text_;
  std::FILE* file_ = nullptr;
};

// A context whose definition is loaded from text and whose input is input.
struct Agent {
  TransContext c;
  std::unique_ptr<TextStream> definition;
  std::unique_ptr<TextStream> input;
  OutputSink sink;

  Agent() {
    ExprResetOperatorChars();
    sink.OpenMemory();
    c.output = &sink;
  }
  int Load(const std::string& text) {
    definition = std::make_unique<TextStream>(text);
    return TransLoadDefinition(c, definition->get());
  }
  void SetInput(const std::string& text) {
    input = std::make_unique<TextStream>(text);
    c.input = TransTextReader(input->get());
    c.skipLeft = c.skipLines;
  }
  // Loads, reads the input through the run loop and gives what was written.
  std::string Run(const std::string& def, const std::string& text, int* code = nullptr) {
    const int load = Load(def);
    EXPECT_EQ(load, 0);
    if (load != 0) return {};
    SetInput(text);
    const int rc = TransRunLoop(c);
    if (code != nullptr) *code = rc;
    else EXPECT_EQ(rc, 3);
    return sink.text;
  }
};

}  // namespace transtest
