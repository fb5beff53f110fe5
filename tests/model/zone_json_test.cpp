/*
 * Checks the JSON text of a zone by parsing it with python3, an independent reader, and comparing
 * selected fields. The probe's zone-defaults command must print the same text as ZoneToJson.
 */
#include <gtest/gtest.h>

#include "model/zone.h"
#include "model/zone_json.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// Reads the JSON with python3 and prints the requested fields, one per line.
std::string PythonFields(const std::string& json, const std::string& expr) {
  // The JSON goes through a file, so its quotes and backslashes never pass through the command
  // line.
  testsupport::TempDir dir;
  testsupport::WriteText(dir / "z.json", json);
  auto r = testsupport::Run({"python3", "-c",
                             "import json,sys\nz=json.load(open(sys.argv[1]))\nprint(" + expr + ")",
                             (dir / "z.json").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

}  // namespace

TEST(ZoneJson, FreshZoneIsValidJsonWithItsDefaults) {
  testsupport::ScopedHome home;
  CKontaktStruct z;
  // Quote, backslash and tab must be escaped; Python's parser rejects a raw tab inside a string.
  z.wInfo.Name = "quote \" and \\ slash\ttab";
  CMod m;
  m.SrcType = 2;
  m.DestType = 4;
  z.SetMod(m);
  const std::string json = ZoneToJson(z);
  // The 0.3 also checks that a float is written without its extra double digits, and False that
  // BeenFilled is a JSON boolean.
  EXPECT_EQ(PythonFields(json, "z['Master_HiKey'], z['Cutoff'], z['GroupNum'], z['AmpEnv_Release'], "
                               "z['wInfo']['RootKey'], z['wInfo']['Name'], z['numMods'], len(z['Mods']), "
                               "len(z['Envs']), len(z['Envs'][0]['T']), len(z['VelAmpCurve']), z['BeenFilled']"),
            "127 20000 -1 0.3 60 quote \" and \\ slash\ttab 1 1 3 32 128 False\n");
}

TEST(ZoneJson, ProbePrintsTheFreshZone) {
  testsupport::ScopedHome home;
  auto r = testsupport::Probe({"zone-defaults"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PythonFields(r.out, "z['Master_HiKey'], z['AmpEnv_Release'], z['LFO2Rate'], z['numMods']"),
            "127 0.3 3 0\n");
  CKontaktStruct z;
  // The probe adds just the final newline.
  EXPECT_EQ(r.out, ZoneToJson(z) + "\n");
}
