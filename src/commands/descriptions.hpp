// Descriptions of the commands and of the types they take and give: the contract the pages'
// typed bindings follow.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub::commands {

// A type as a command, a field or a variant names it.
struct TypeRef {
  enum class Shape { Text, Named, List, Optional };
  Shape shape = Shape::Text;
  // Named: the type's full path in the registry.
  std::string path{};
  // List and Optional: the one element type.
  std::vector<TypeRef> of{};

  static TypeRef text() { return {}; }
  static TypeRef named(std::string path) { return {Shape::Named, std::move(path), {}}; }
  static TypeRef list(TypeRef element) { return {Shape::List, {}, {std::move(element)}}; }
  static TypeRef optional(TypeRef element) { return {Shape::Optional, {}, {std::move(element)}}; }
  friend bool operator==(const TypeRef&, const TypeRef&) = default;
};

struct FieldDescription {
  std::string name{};
  TypeRef type{};
  // Written as null when empty, never left out.
  bool nullable = false;
  std::string description{};
  friend bool operator==(const FieldDescription&, const FieldDescription&) = default;
};

struct VariantDescription {
  std::string name{};
  std::vector<FieldDescription> fields{};
  std::string description{};
  friend bool operator==(const VariantDescription&, const VariantDescription&) = default;
};

// A record (fields) or an enumeration (variants), with its serialisation rules.
struct TypeDescription {
  std::string path{};
  std::string name{};
  std::string module_path{};
  std::string description{};
  std::vector<FieldDescription> fields{};
  std::vector<VariantDescription> variants{};
  // How variant names are written and read: "kebab-case".
  std::optional<std::string> rename_all{};
  // The member that names the variant, for an enumeration with data.
  std::optional<std::string> tag{};
  friend bool operator==(const TypeDescription&, const TypeDescription&) = default;
};

class TypeRegistry {
 public:
  // Enters the type unless one with its path is there already.
  void add(TypeDescription type);
  const TypeDescription* find(std::string_view path) const;
  // In the order entered.
  const std::vector<TypeDescription>& types() const { return types_; }

 private:
  std::vector<TypeDescription> types_;
};

struct ArgumentDescription {
  std::string name{};
  TypeRef type{};
  friend bool operator==(const ArgumentDescription&, const ArgumentDescription&) = default;
};

struct CommandDescription {
  std::string name{};
  bool is_task = false;
  std::vector<ArgumentDescription> arguments{};
  // The result on success; none for nothing (JSON null).
  std::optional<TypeRef> result{};
  // The failure; none for a command that cannot fail.
  std::optional<TypeRef> error{};
  friend bool operator==(const CommandDescription&, const CommandDescription&) = default;
};

// The page-facing type with this full path and, first, every type it names, each entered once.
void enter_type(TypeRegistry& registry, std::string_view path);

// One description per command, in the command list's order; enters the types they name.
std::vector<CommandDescription> command_signatures(TypeRegistry& registry);

// A name found twice stops the start: the message on the standard error stream, then the
// start-failure exit code.
void require_unique_names(const std::vector<CommandDescription>& commands);

}  // namespace zub::commands
