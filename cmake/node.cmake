# The Node that builds and tests the pages: the project's own under .node/ when scripts/setup put
# one there (the system's was too old), else the system's. Sets ZUB_NODE (the node program) and
# ZUB_NPM_COMMAND (npm with that Node first on PATH, since the page tools start "node" by name).
macro(zub_find_node)
  # Not cached: a later scripts/setup may add .node/, and the next configure must take it.
  find_program(ZUB_NODE node HINTS "${PROJECT_SOURCE_DIR}/.node/bin" NO_CACHE REQUIRED)
  cmake_path(GET ZUB_NODE PARENT_PATH zub_node_dir)
  find_program(zub_npm npm HINTS "${zub_node_dir}" NO_CACHE REQUIRED)
  execute_process(COMMAND "${ZUB_NODE}" "${PROJECT_SOURCE_DIR}/scripts/check-node.mjs"
                  RESULT_VARIABLE zub_node_fits ERROR_VARIABLE zub_node_problem
                  ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT zub_node_fits EQUAL 0)
    message(FATAL_ERROR "${zub_node_problem}. scripts/setup installs one that fits.")
  endif()
  set(ZUB_NPM_COMMAND "${CMAKE_COMMAND}" -E env --modify "PATH=path_list_prepend:${zub_node_dir}"
                      "${zub_npm}")
endmacro()
