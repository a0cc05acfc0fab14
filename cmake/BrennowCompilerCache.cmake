# ccache, set up so that the objects built in one checkout serve any other
# checkout of the same commit (CI builds a fresh clone in another folder):
# paths under the repository are hashed relative to it, the working folder is
# not hashed, and debug information and __FILE__ name
# the repository ".", so no object depends on where the checkout lies.
# Included by the main project and by the fuzz projects.
get_filename_component(BRENNOW_REPOSITORY_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

find_program(CCACHE_PROGRAM ccache)
find_program(ENV_PROGRAM env)
if(CCACHE_PROGRAM AND ENV_PROGRAM)
  set(brennow_ccache_launcher ${ENV_PROGRAM}
    CCACHE_BASEDIR=${BRENNOW_REPOSITORY_ROOT}
    CCACHE_NOHASHDIR=true
    # A miss compiles once: the key comes from the compiler's own list of
    # headers (-MD), not from a preprocessor run first.
    CCACHE_DEPEND=true
    # A fresh clone's headers, and the generated ones, are younger than the
    # entries that serve them.
    CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime
    ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${brennow_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${brennow_ccache_launcher})
endif()
add_compile_options(-ffile-prefix-map=${BRENNOW_REPOSITORY_ROOT}=.)
