# Two originals are compared pixel by pixel for every near pair the storage report finds:
# optimised even in debug builds, where the loops would otherwise take seconds a pair.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/ImageLikeness.cpp PROPERTIES COMPILE_OPTIONS
                            "-O2;-ftree-vectorize")
