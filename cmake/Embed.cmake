# Compiles files under resources/ into the program, so it needs no data files beside it.
# Each file is reachable by its path relative to resources/ through
# Velmora::Platform::EmbeddedResources::Find.
function(velmora_embed_resources target)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  file(MAKE_DIRECTORY ${out_dir})
  set(entries "")
  set(index 0)
  foreach(rel IN LISTS ARGN)
    set(src ${PROJECT_SOURCE_DIR}/resources/${rel})
    set(cpp ${out_dir}/res_${index}.cpp)
    add_custom_command(
      OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -DIN=${src} -DOUT=${cpp} -DNAME=velmora_res_${index}
              -P ${PROJECT_SOURCE_DIR}/cmake/EmbedOne.cmake
      DEPENDS ${src} ${PROJECT_SOURCE_DIR}/cmake/EmbedOne.cmake
      VERBATIM)
    target_sources(${target} PRIVATE ${cpp})
    string(APPEND decls "extern const unsigned char velmora_res_${index}[]; extern const unsigned long velmora_res_${index}_size;\n")
    string(APPEND entries "    {\"${rel}\", std::string_view(reinterpret_cast<const char*>(velmora_res_${index}), velmora_res_${index}_size)},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  # Written only when the table changes, so a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${out_dir}/index.cpp @ONLY CONTENT
"#include \"Platform/EmbeddedResources.h\"\n#include <map>\n#include <string>\n${decls}\nnamespace Velmora::Platform {\nstd::optional<std::string_view> EmbeddedResources::Find(std::string_view name) {\n  static const std::map<std::string, std::string_view, std::less<>> table = {\n${entries}  };\n  auto it = table.find(name);\n  if (it == table.end()) return std::nullopt;\n  return it->second;\n}\n}\n")
  target_sources(${target} PRIVATE ${out_dir}/index.cpp)
endfunction()
