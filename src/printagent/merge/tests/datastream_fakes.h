// A stand-in compiled form for the data stream tests: a form of a given number of pages
// that is "open" once started, a page counter, a field state, and a recorder that writes
// the multi-part copy spool into a temporary file. Every step it takes is logged.
#pragma once

#include <string>
#include <vector>

#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/jobstate.h"

struct FakeForm {
  static FakeForm& Get() {
    static FakeForm f;
    return f;
  }
  int pages = 1;
  std::vector<std::string> log;
  unsigned char fieldState = 0;
  unsigned char stateOnSelect = 0;  // the event state a selected field starts with
  int charLimit = 0;                // every field's characters per line
  std::string field;
  std::vector<std::string> faxCommands;

  static FormStepTable Steps() {
    FormStepTable t = DefaultFormSteps();
    t.StartForm = [](const char* name, const char*, int) {
      JobState& j = Job();
      j.formstream = port::File::Open("/dev/null", "r");
      j.formpages.assign(static_cast<std::size_t>(Get().pages), FormPage{});
      j.curpage = 0;
      j.dataFieldCount = 1;
      Get().log.push_back(std::string("start ") + (name != nullptr ? name : ""));
      return 0;
    };
    t.EnsureFormStarted = [](const char*, int) {
      return Job().formstream ? 0 : FormSteps().StartForm(Job().mdfname.value_or("").c_str(), nullptr, 0);
    };
    t.NextFormPage = [] {
      JobState& j = Job();
      j.curpage = (j.curpage + 1) % static_cast<int>(j.formpages.size());
      Get().log.push_back("page " + std::to_string(j.curpage));
      return 0;
    };
    t.SelectField = [](const char* name) {
      Get().field = name;
      Get().fieldState = Get().stateOnSelect;
      Get().log.push_back(std::string("field ") + name);
      return 0;
    };
    t.OverflowToNextPage = [] { return 0; };
    t.EnsureFormFileOpen = [](bool& opened) {
      opened = false;
      return 0;
    };
    t.CurrentField = [] {
      CurrentFieldInfo f;
      f.exists = !Get().field.empty();
      f.name = Get().field;
      f.charLimit = Get().charLimit;
      f.eventState = &Get().fieldState;
      return f;
    };
    t.CurrentFieldUnnamed = [] {
      CurrentFieldInfo f = FormSteps().CurrentField();
      f.name.clear();
      return f;
    };
    t.RecordDataLine = [](const char* text, const char* end) {
      JobState& j = Job();
      if (!j.copyspool) {
        auto tmp = port::TempFile::Create("", "QVM");
        if (!tmp) return -18;
        j.copySpoolName = tmp->Keep();
        j.copyspool = port::File::Open(*j.copySpoolName, "w+");
      }
      std::fputs(text, j.copyspool.get());
      std::fputs(end, j.copyspool.get());
      return 0;
    };
    t.AddFaxCommand = [](const char* a) {
      Get().faxCommands.emplace_back(a);
      return 0;
    };
    t.FieldSeqCommand = [](int, const char*) { return 0; };
    return t;
  }
  void Reset(int pageCount) { *this = FakeForm{}; pages = pageCount; }
};
