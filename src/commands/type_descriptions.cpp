// The page-facing types as the pages' bindings see them. Description texts begin with a blank,
// as does each further line.
#include <stdexcept>

#include "commands/descriptions.hpp"

namespace zub::commands {
namespace {

// Module paths that prefix every type path: kShell with "View" gives
// "zub_desktop_lib::shell::View", and registry lookups compare these full paths.
const std::string kShell = "zub_desktop_lib::shell";
const std::string kPaths = "zub_desktop_lib::paths";
const std::string kZub = "zub_desktop_lib::zub";
const std::string kAddresses = "zub_desktop_lib::addresses";

TypeRef named(const std::string& module, std::string_view name) {
  return TypeRef::named(module + "::" + std::string(name));
}

// A record has fields and no variants; its path is the module, "::" and the name.
TypeDescription record(const std::string& module, std::string name, std::string description,
                       std::vector<FieldDescription> fields) {
  return {.path = module + "::" + name,
          .name = name,
          .module_path = module,
          .description = std::move(description),
          .fields = std::move(fields)};
}

// An enumeration has variants, each with optional fields, and marks its variant names for
// kebab-case renaming.
TypeDescription enumeration(const std::string& module, std::string name, std::string description,
                            std::vector<VariantDescription> variants) {
  return {.path = module + "::" + name,
          .name = name,
          .module_path = module,
          .description = std::move(description),
          .variants = std::move(variants),
          .rename_all = "kebab-case"};
}

// Builds every page-facing type; enter_type keeps the result in a static. Types refer to each
// other only by path. For example, View's phase field names Phase, whose Unreachable variant names
// Tried, which in turn names Why.
std::vector<TypeDescription> page_types() {
  auto phase = enumeration(
      kShell, "Phase", " Where the window is.",
      {{.name = "Setup", .description = " The first run: the app has no Zub yet."},
       {.name = "Looking", .description = " Looking for an address that proves it is Zub."},
       {.name = "Connected",
        .fields = {{.name = "address", .type = TypeRef::text()}},
        .description = " The window shows Zub at this address."},
       {.name = "Unreachable",
        .fields = {{.name = "tried", .type = TypeRef::list(named(kPaths, "Tried"))}},
        .description = " No address proved itself at the last look. The app keeps looking."}});
  // Variants are told apart by a `kind` member, which is set after building because enumeration
  // takes no tag.
  phase.tag = "kind";
  return {
      record(
          kShell, "View", " What the app's own pages show.",
          {{.name = "phase", .type = named(kShell, "Phase")},
           {.name = "zub", .type = TypeRef::optional(named(kShell, "ZubView")), .nullable = true},
           {.name = "from_hub",
            .type = TypeRef::optional(named(kShell, "Found")),
            .nullable = true,
            .description = " The Zub the hub sent the window to, once it proved it holds the "
                           "key the hub lists, until the user\n accepts it."},
           {.name = "hub_failure",
            .type = TypeRef::optional(TypeRef::text()),
            .nullable = true,
            .description = " Why signing in through the hub didn't find a Zub."}}),
      std::move(phase),
      record(kShell, "ZubView", "",
             {{.name = "fingerprint", .type = TypeRef::text()},
              {.name = "addresses", .type = TypeRef::list(named(kShell, "AddressView"))}}),
      record(kShell, "AddressView", "",
             {{.name = "address", .type = TypeRef::text()},
              {.name = "kind", .type = named(kAddresses, "Kind")}}),
      record(kShell, "Found",
             " A Zub that answered at an address the user typed, before the user has accepted "
             "it.",
             {{.name = "address", .type = TypeRef::text()},
              {.name = "fingerprint", .type = TypeRef::text()}}),
      record(kPaths, "Tried", " An address that was passed over, and why.",
             {{.name = "address", .type = TypeRef::text()},
              {.name = "why", .type = named(kZub, "Why")}}),
      enumeration(
          kZub, "Why", " Why an address was passed over.",
          {{.name = "Silent", .description = " Nothing answered in time."},
           {.name = "NotZub",
            .description = " Something answered, and it did not prove it is a Zub."},
           {.name = "AnotherZub",
            .description = " A Zub answered, and it is not the one this app paired with."},
           {.name = "Plain",
            .description =
                " The address is plain http and is not this computer's own number, so the app "
                "never asks it and\n never sends it anything. `addresses::may_hold_session` has "
                "the rule."}}),
      enumeration(kAddresses, "Kind", " How near an address is.",
                  {{.name = "ThisComputer"},
                   {.name = "LocalNetwork"},
                   {.name = "PrivateNetwork",
                    .description = " A network of the user's own devices that reaches across the "
                                   "internet, such as a tailnet."},
                   {.name = "Internet"}}),
  };
}

// Walks a type reference and its element types, so a named type wrapped in a list or an optional
// is still entered; Unreachable's tried field, a list of Tried, enters Tried.
void enter_named(TypeRegistry& registry, const TypeRef& type) {
  if (type.shape == TypeRef::Shape::Named) enter_type(registry, type.path);
  for (const auto& element : type.of) enter_named(registry, element);
}

}  // namespace

// Adds the type at path, then recursively every named type its fields and variant fields mention.
// The early return on a known path stops repeats and cycles. Entering View adds View, Phase,
// Tried, Why, ZubView, AddressView, Kind and Found, each once.
void enter_type(TypeRegistry& registry, std::string_view path) {
  if (registry.find(path)) return;
  // Built on first use and kept for the program's life; C++ runs this initialisation only once,
  // even across threads.
  static const auto all = page_types();
  for (const auto& type : all) {
    if (type.path != path) continue;
    registry.add(type);
    for (const auto& field : type.fields) enter_named(registry, field.type);
    for (const auto& variant : type.variants) {
      for (const auto& field : variant.fields) enter_named(registry, field.type);
    }
    return;
  }
  // Reached only when no page type has this path, such as a result type that the command table
  // names but page_types lacks.
  throw std::logic_error("no page-facing type " + std::string(path));
}

// A second type with a path already present is dropped, so the first description of a path stays.
void TypeRegistry::add(TypeDescription type) {
  if (!find(type.path)) types_.push_back(std::move(type));
}

// Linear search by full path; the pointer it gives points into types_, and a later add can
// invalidate it when the vector grows.
const TypeDescription* TypeRegistry::find(std::string_view path) const {
  for (const auto& type : types_) {
    if (type.path == path) return &type;
  }
  return nullptr;
}

}  // namespace zub::commands
