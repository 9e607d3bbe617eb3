#pragma once
// Writes a new organisation document "organizations/<id>" in the organisation's map form. It never
// replaces a document: when one with that id exists already, the write fails ("already-exists").

#include "cloud/firestore.h"
#include "features/organization/domain/entities/organization.h"

QCoro::Task<void> createOrganizationDocument(Organization organization, cloud::Firestore* db = nullptr);
