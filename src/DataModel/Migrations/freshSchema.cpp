/*
 * Creates the five base tables, one statement per table, and drops them again in Down. The later
 * migrations alter two of them, Settings and FileContentModels, so this one has to run first. No
 * table refers to another, so the order of the statements carries no dependency.
 */
#include "DataModel/Migrations/freshSchema.h"

namespace Velmora::DataModel::Migrations {

std::vector<std::string> freshSchema::Up() const {
    // A plain CREATE TABLE fails when the table exists, so this cannot run twice on one database.
    // SQLite integers are signed 64-bit while the model's Hash is unsigned: a hash of 2^63 or more
    // fits this column only as a negative number.
    return {
        R"(CREATE TABLE "CustomExtensionModels" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_CustomExtensionModels" PRIMARY KEY AUTOINCREMENT,
    "Extension" TEXT NULL
);)",
        R"(CREATE TABLE "ExcludeFolderModels" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_ExcludeFolderModels" PRIMARY KEY AUTOINCREMENT,
    "ExcludeFolderPath" TEXT NULL
);)",
        R"(CREATE TABLE "FileContentModels" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_FileContentModels" PRIMARY KEY AUTOINCREMENT,
    "FileSize" INTEGER NOT NULL,
    "AccessKey" TEXT NULL,
    "Name" TEXT NULL,
    "CreatedDate" TEXT NULL,
    "CreatedDateStamp" TEXT NOT NULL,
    "Path" TEXT NULL,
    "Hash" INTEGER NOT NULL,
    "NSHash" TEXT NULL
);)",
        R"(CREATE TABLE "FolderContentModels" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_FolderContentModels" PRIMARY KEY AUTOINCREMENT,
    "AccessKey" TEXT NULL,
    "Name" TEXT NULL,
    "CreatedDate" TEXT NULL,
    "Path" TEXT NULL,
    "FileCount" INTEGER NOT NULL
);)",
        R"(CREATE TABLE "Settings" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_Settings" PRIMARY KEY AUTOINCREMENT,
    "Deletion" INTEGER NOT NULL,
    "DuplicatesSelection" INTEGER NOT NULL,
    "FolderSelectionMode" INTEGER NOT NULL,
    "ScanAlgorithmType" INTEGER NOT NULL,
    "DeletionPromptMode" INTEGER NOT NULL,
    "SortMethodType" INTEGER NOT NULL,
    "ExcludeFileSizeFilter" INTEGER NOT NULL
);)",
    };
}

std::vector<std::string> freshSchema::Down() const {
    // Dropping a table also deletes its rows.
    return {
        R"(DROP TABLE "CustomExtensionModels";)", R"(DROP TABLE "ExcludeFolderModels";)",
        R"(DROP TABLE "FileContentModels";)",     R"(DROP TABLE "FolderContentModels";)",
        R"(DROP TABLE "Settings";)",
    };
}

} // namespace Velmora::DataModel::Migrations
