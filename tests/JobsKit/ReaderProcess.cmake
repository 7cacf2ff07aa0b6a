# A program that reads a store's queue with a stand-in recogniser, for the tests that crash,
# kill and quit a process in the middle of a read.
add_executable(OCRReaderProcess ${CMAKE_CURRENT_SOURCE_DIR}/reader/ReaderProcessMain.cpp)
target_compile_options(OCRReaderProcess PRIVATE -Wall -Wextra -Wpedantic)
target_link_libraries(OCRReaderProcess PRIVATE JobsKit Platform)
if(TARGET JobsKitTests)
  add_dependencies(JobsKitTests OCRReaderProcess)
  target_compile_definitions(JobsKitTests PRIVATE
    OCR_READER_PROCESS="$<TARGET_FILE:OCRReaderProcess>")
endif()
